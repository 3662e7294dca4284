* RC line of ten segments driven by a current source at each end; the far
* port node is named like an internal node that the writer makes up
I1 in 0 0
I2 3_INTERCON_0 0 0
R1 in n1 10
C1 n1 0 1e-13
R2 n1 n2 10
C2 n2 0 1e-13
R3 n2 n3 10
C3 n3 0 1e-13
R4 n3 n4 10
C4 n4 0 1e-13
R5 n4 n5 10
C5 n5 0 1e-13
R6 n5 n6 10
C6 n6 0 1e-13
R7 n6 n7 10
C7 n7 0 1e-13
R8 n7 n8 10
C8 n8 0 1e-13
R9 n8 n9 10
C9 n9 0 1e-13
R10 n9 3_INTERCON_0 10
C10 3_INTERCON_0 0 1e-13
Rload 3_INTERCON_0 0 1000
.end
