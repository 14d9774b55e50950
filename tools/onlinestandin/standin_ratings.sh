# Sourced by the tests that run the online stand-in.
# standin_rating TABLES NICK: the rider's rating in the race leaderboards of
# the stand-in's tables file; empty when the rider has none.
standin_rating() {
  awk -v n="$2" '$1 == "PlayerStats_v1" && $4 == n {
      for (i = 5; i <= NF; ++i) if ($i ~ /^STAT_(QR|CHAMP)_/) { split($i, kv, "="); print kv[2] } }' "$1" 2>/dev/null
}
