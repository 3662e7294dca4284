* formatting: CRLF line ends, tabs, continuation lines, cards after .end
	R1	a	b	1k
  C1 b 0 1pF 	

V1 a 0 PWL(0 0 1n 1)
+ 2n 0
.tran 1p 1n
.option post
.end
R2 b 0 2.2K
I1 b 0 0