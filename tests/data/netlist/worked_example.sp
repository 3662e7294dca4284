V9 a 0 1
V10 b 0 1
R1 a b 2
C1 b 0 1
