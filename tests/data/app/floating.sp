* an RC line without a resistive path to ground, so G is singular
I1 a 0 0
R1 a f1 10
C1 f1 0 1e-13
R2 f1 f2 10
C2 f2 0 1e-13
R3 f2 f3 10
C3 f3 0 1e-13
R4 f3 f4 10
C4 f4 0 1e-13
R5 f4 f5 10
C5 f5 0 1e-13
R6 f5 f6 10
C6 f6 0 1e-13
.end
