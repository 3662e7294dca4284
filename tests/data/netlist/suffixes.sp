* scale suffixes as a circuit simulator reads them
I1 0 n1 0
R1 n1 0 1meg
R2 n1 n2 2.2K
C1 n2 0 10pF
R3 n2 n3 1.5k
L1 n3 n4 4.7uH
C2 n4 0 2.2nF
R4 n4 0 470
G1 n5 0 n2 0 2m
R5 n5 0 1k
C3 n5 n1 0.5pf
L2 n5 n6 1nH
R6 n6 0 1000mil
C4 n6 0 3fF
R7 n6 n1 10MEG
