* cards of the letters that the parser does not read, among cards that it reads
I1 a 0 0
R1 a 0 1
T1 a 0 b 0 z0=50 td=1n
t2 a 0 b 0 z0=50 td=1n
O1 a 0 b 0 lossy
U1 a b 0 urc l=1u
B1 a 0 v=v(b)*2
S1 a b c 0 switch
W1 a b V1 cswitch
Z1 a b c mesfet
A1 a b amp
N1 a b va
P1 a 0 b 0 0 cpl
Y1 a 0 b 0 txl
y2 a 0 b 0 txl
Y3 a 0 b 0 txl
* T4 a 0 b 0 z0=50 td=1n stands in a comment
+ T5 a continuation line
.temp 27
R2 a b 1
R3 b 0 1
