# Holds the states one racesim peer sent of a bike against what the other
# peer received of it. Reads the sender's output, then the receiver's.
#   awk -v bike=B -v to=P -v interval=STEPS -f online_exchange_check.awk SENDER RECEIVER
# bike: the bike; to: the receiver's player id; interval: the shortest send
# interval of the sender's schedule, in steps.
# Passes (exit 0) when:
#   - both lists rise strictly, and every frame the receiver took into its
#     ring or set aside by a rule is a frame the sender sent;
#   - from the first to the last frame the ring took, every sent frame was
#     taken or set aside by a rule, but for at most 5 % lost in transport,
#     and at least three quarters were taken;
#   - the ring began within 2 s of the first state sent and ended within
#     2 s of the last (the start and end of the race);
#   - the sender kept its schedule: no more states than its shortest
#     interval allows over the frames they span, and at least one a second.
function fail(why) { print "exchange of bike " bike ": " why; failed = 1 }
function frames(list, n,   i) { n = 0; for (i = first; i <= NF; ++i) list[++n] = $i + 0; return n }
FNR == NR {
  if ($1 == "exchange" && $2 == "sent" && $4 == bike && $7 == to ":") { first = 8; ns = frames(sent) }
  next
}
$1 == "exchange" && $2 == "received" && $4 == bike {
  first = 6
  if ($5 == "taken:") nt = frames(taken)
  else {
    n = frames(aside)
    for (i = 1; i <= n; ++i) { setAside[aside[i]] = 1; asideAt[++na] = aside[i] }
    delete aside
  }
}
END {
  if (ns == 0) { fail("nothing sent"); exit 1 }
  if (nt == 0) { fail("the ring took nothing"); exit 1 }
  for (i = 1; i <= ns; ++i) {
    isSent[sent[i]] = 1
    if (i > 1 && sent[i] <= sent[i - 1]) fail("sent frames do not rise at " sent[i])
  }
  for (i = 1; i <= nt; ++i) {
    isTaken[taken[i]] = 1
    if (!(taken[i] in isSent)) fail("the ring took frame " taken[i] ", never sent")
    if (i > 1 && taken[i] <= taken[i - 1]) fail("the ring's frames do not rise at " taken[i])
  }
  for (i = 1; i <= na; ++i)
    if (!(asideAt[i] in isSent)) fail("frame " asideAt[i] " set aside, never sent")
  inside = 0; lost = 0
  for (i = 1; i <= ns; ++i) {
    f = sent[i]
    if (f < taken[1] || f > taken[nt]) continue
    ++inside
    if (!(f in isTaken) && !(f in setAside)) ++lost
  }
  if (lost * 20 > inside) fail(lost " of " inside " states lost in transport")
  if (nt * 4 < inside * 3) fail("the ring took " nt " of " inside " states")
  if (taken[1] - sent[1] > 120) fail("the ring began at frame " taken[1] ", the first sent was " sent[1])
  if (sent[ns] - taken[nt] > 120) fail("the ring ended at frame " taken[nt] ", the last sent was " sent[ns])
  span = sent[ns] - sent[1]
  if ((ns - 1) * interval > span * 1.02 + interval) fail(ns " states sent over " span " steps, faster than every " interval)
  if (ns * 60 < span) fail(ns " states sent over " span " steps, fewer than one a second")
  printf "exchange of bike %d: %d sent, the ring took %d of %d inside frames %d..%d, %d set aside, %d lost\n",
         bike, ns, nt, inside, taken[1], taken[nt], na, lost
  exit failed
}
