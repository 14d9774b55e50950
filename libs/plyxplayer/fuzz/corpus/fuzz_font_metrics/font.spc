spacing
1.5000
