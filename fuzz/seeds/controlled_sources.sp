* RC mesh with voltage-controlled current sources and lower-case cards
i1 p 0 1
r1 p m1 10
c1 m1 0 1f
r2 m1 m2 10
c2 m2 0 2f
g1 m2 0 m1 0 0.001
r3 m2 m3 20
c3 m3 0 1f
G2 m3 m1 m2 0 0.0005
r4 m3 m4 100
c5 m4 0 3f
r6 m4 m5 10
c6 m5 0 1f
r7 m5 m6 10
c7 m6 0 1f
r8 m6 m7 10
c8 m7 0 1f
r9 m7 0 1k
r5 m1 m3 40
c4 m2 m3 1f
