# ReduceModerate: x = n pi/2 + (High + Low) for pi/4 < x < 2^19, n the whole number nearest
# x times 2/pi (a double), each operation rounded to the 80-bit format, against
# x - n (P1 + P2 + P3) exactly, P1, P2 and P3 the three parts of pi/2 as the tables store them.
# The fast two-sum High + Low1 = a - b is written as its exact result (|a| >= 2^-20 > |b|).
@rnd = float<x86_80, ne>;
@nearest = int<ne>;

x = rnd(x_);
n = nearest(rnd(x * @TWO_OVER_PI@));
a = rnd(x - rnd(n * @P1@));
b = rnd(n * @P2@);
High = rnd(a - b);
Low1 = (a - b) - High;
Low = rnd(Low1 - rnd(n * @P3@));

M = x - n * (@P1@ + @P2@ + @P3@);

{ x in [@LO@, @HI@] -> High + Low - M in ? /\ Low in ? /\ n in ? }

High + Low - M -> (Low - (Low1 - n * @P3@)) + (a - (x - n * @P1@)) - (b - n * @P2@);
x - n * @P1@ -> x * (1 - @TWO_OVER_PI@ * @P1@) - (n - x * @TWO_OVER_PI@) * @P1@;
