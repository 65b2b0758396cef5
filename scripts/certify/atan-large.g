# The arc tangent from 32 on: pi/2 - atan(t), t = 1/x rounded; each operation rounded to the
# 80-bit format, against the formula computed exactly, over x in [@LO@, @HI@]. The fast
# two-sum s + e = pi/2 - t is written as its exact result.
@rnd = float<x86_80, ne>;

x = rnd(x_);
t = rnd(1 / x);
z = rnd(t * t);
z2 = rnd(z * z);
A = rnd(rnd(@C0@ + rnd(@D1@ * z)) +
        rnd(z2 * rnd(rnd(@D2@ + rnd(@D3@ * z)) + rnd(z2 * rnd(@D4@ + rnd(@D5@ * z))))));
poly = rnd(rnd(t * z) * A);
s = rnd(@TH@ - t);
e = (@TH@ - t) - s;
lo = rnd(e + rnd(@TL@ - poly));
R = rnd(s + lo);

Mt = 1 / x;
Mz = Mt * Mt;
Mz2 = Mz * Mz;
MA = (@C0@ + @D1@ * Mz) + Mz2 * ((@D2@ + @D3@ * Mz) + Mz2 * (@D4@ + @D5@ * Mz));
Mpoly = Mt * Mz * MA;
M = @TH@ + @TL@ - (Mt + Mpoly);

{ x in [@LO@, @HI@] -> R - M in ? }

R - M -> (R - (s + lo)) + (lo - (e + (@TL@ - poly))) - (t - Mt) - (poly - Mpoly);
