* cards the model cannot hold
K1 L1 L2 0.5
k2 L1 L2 0.1
E1 a 0 b 0 2
F1 a 0 V1 2
H1 a 0 V1 2
X1 a b inv
x2 a b inv
Xbuf a b buf
.include "models.sp"
.LIB "corners.lib" tt
.INC other.sp
* silent: comments, dot commands, continuation lines
.option post
+ more
.tran 1p 1n
.END
I1 a 0 0
R1 a 0 1
L1 a b 1n
L2 b c 1n
R2 c 0 1
