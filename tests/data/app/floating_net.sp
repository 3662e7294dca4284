* an RC line of eight nodes whose pins are all current sources: no DC path to
* ground (with these values rounding leaves G a tiny pivot, not a zero one)
I1 a 0 0
I2 h 0 0
R1 a b 8.2
R2 b c 0.7
R3 c d 0.1
R4 d e 6.8
R5 e f 15
R6 f g 0.7
R7 g h 33
C1 a 0 1e-13
C2 b 0 1e-13
C3 c 0 1e-13
C4 d 0 1e-13
C5 e 0 1e-13
C6 f 0 1e-13
C7 g 0 1e-13
C8 h 0 1e-13
.end
