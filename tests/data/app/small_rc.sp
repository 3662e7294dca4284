* too small to reduce; marker lines are not copied
I1 a 0 0
R1 a b 10
C1 b 0 1e-12
I_qurel_7 b 0 0
R_x_qurel b 0 100
Rq a_qurel_n 0 5
_qurel_note stays, its first field is the word
.end
