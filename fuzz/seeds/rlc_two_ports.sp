* RLC line between a voltage-source port and a current-source port
V1 in 0 1
R1 in a1 5
L1 a1 b1 1n
C1 b1 0 1p
R2 b1 a2 5
L2 a2 b2 2n
C2 b2 0 1p
R3 b2 a3 5
L3 a3 b3 1n
C3 b3 0 2p
R4 b3 out 5
C4 out 0 1p
Rl out 0 50
I1 out 0 0
.end
