* every node has a resistor to ground, but two G cards cancel the conductance
* of a and b: G is singular although no net floats
I1 a 0 0
R1 a 0 1
R2 b 0 1
G1 a 0 b 0 1
G2 b 0 a 0 1
I2 c0 0 0
R3 c0 c1 1
R4 c1 c2 1
R5 c2 c3 1
R6 c3 c4 1
R7 c4 c5 1
R8 c5 c6 1
R9 c6 c7 1
R10 c7 c8 1
R11 c8 c9 1
R12 c9 c10 1
C1 c1 0 1e-12
C2 c2 0 1e-12
C3 c3 0 1e-12
C4 c4 0 1e-12
C5 c5 0 1e-12
C6 c6 0 1e-12
C7 c7 0 1e-12
C8 c8 0 1e-12
C9 c9 0 1e-12
C10 c10 0 1e-12
Rg c10 0 1
.end
