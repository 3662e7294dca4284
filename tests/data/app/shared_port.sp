* two current sources share node a
I1 a 0 0
I2 a 0 0
R1 a s1 10
C1 s1 0 1e-13
R2 s1 s2 10
C2 s2 0 1e-13
R3 s2 s3 10
C3 s3 0 1e-13
R4 s3 s4 10
C4 s4 0 1e-13
R5 s4 s5 10
C5 s5 0 1e-13
R6 s5 s6 10
C6 s6 0 1e-13
R7 s6 s7 10
C7 s7 0 1e-13
R8 s7 s8 10
C8 s8 0 1e-13
Rload s8 0 100
.end
