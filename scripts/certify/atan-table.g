# The arc tangent from 1/2 to 1: atan(c) + atan(t), c = @C@ the nearest sixteenth,
# t = (x - c) / (1 + c x) rounded; each operation rounded to the 80-bit format, against the
# formula computed exactly, over x in [@LO@, @HI@]. The fast two-sum s + e = atan(c) + t is
# written as its exact result (atan(c) >= |t|).
@rnd = float<x86_80, ne>;

x = rnd(x_);
num = rnd(x - @C@);
dq = rnd(1 + rnd(@C@ * x));
t = rnd(num / dq);
z = rnd(t * t);
z2 = rnd(z * z);
A = rnd(rnd(@C0@ + rnd(@D1@ * z)) +
        rnd(z2 * rnd(rnd(@D2@ + rnd(@D3@ * z)) + rnd(z2 * rnd(@D4@ + rnd(@D5@ * z))))));
poly = rnd(rnd(t * z) * A);
s = rnd(@TH@ + t);
e = (@TH@ + t) - s;
lo = rnd(e + rnd(@TL@ + poly));
R = rnd(s + lo);

d = 1 + @C@ * x;
Mt = (x - @C@) / d;
Mz = Mt * Mt;
Mz2 = Mz * Mz;
MA = (@C0@ + @D1@ * Mz) + Mz2 * ((@D2@ + @D3@ * Mz) + Mz2 * (@D4@ + @D5@ * Mz));
Mpoly = Mt * Mz * MA;
M = @TH@ + @TL@ + Mt + Mpoly;

{ x in [@LO@, @HI@] -> R - M in ? }

R - M -> (R - (s + lo)) + (lo - (e + (@TL@ + poly))) + (t - Mt) + (poly - Mpoly);
t - Mt -> (t - num / dq) + (num - (x - @C@)) / dq + (x - @C@) * (d - dq) / (dq * d);
