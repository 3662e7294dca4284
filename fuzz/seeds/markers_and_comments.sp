Title line that begins with T is ignored
* comment
I1 a 0 1
I_qurel_3 c 0 0
R1 a b 1k
+ continuation
R2 b c 2.2K
C1 b 0 10p
C2 c 0 1pF
R_x_qurel c 0 100
.tran 1n 10n
R4 c d 1k
C3 d 0 5p
R5 d e 1k
C4 e 0 5p
R6 e f 1k
C5 f 0 5p
R9 f g0 1k
R10 g0 g1 100
C10 g1 0 2p
R11 g1 g2 100
C11 g2 0 2p
R12 g2 g3 100
C12 g3 0 2p
R13 g3 g4 100
C13 g4 0 2p
R14 g4 g5 100
C14 g5 0 2p
R15 g5 g6 100
C15 g6 0 2p
Rq g6 0 1meg
.end
R3 b 0 500
