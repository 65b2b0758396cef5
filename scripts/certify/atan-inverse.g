# The arc tangent beyond 1: atan(1/c) - atan(t), c = @C@ the sixteenth nearest 1/x,
# t = (1 - c x) / (x + c) rounded, c x formed from the halves of x; each operation rounded to
# the 80-bit format, against the formula computed exactly, over x in [@LO@, @HI@]. Veltkamp's
# split gives xh, x rounded to 32 bits, and xl = x - xh; the fast two-sum s + e = atan(1/c) - t
# is written as its exact result (atan(1/c) >= |t|).
@rnd = float<x86_80, ne>;
@rnd32 = float<32, -16445, ne>;

x = rnd(x_);
xh = rnd32(x);
xl = x - xh;
nu = rnd(rnd(1 - rnd(@C@ * xh)) - rnd(@C@ * xl));
de = rnd(x + @C@);
t = rnd(nu / de);
z = rnd(t * t);
z2 = rnd(z * z);
A = rnd(rnd(@C0@ + rnd(@D1@ * z)) +
        rnd(z2 * rnd(rnd(@D2@ + rnd(@D3@ * z)) + rnd(z2 * rnd(@D4@ + rnd(@D5@ * z))))));
poly = rnd(rnd(t * z) * A);
s = rnd(@TH@ - t);
e = (@TH@ - t) - s;
lo = rnd(e + rnd(@TL@ - poly));
R = rnd(s + lo);

dx = x + @C@;
Mt = (1 - @C@ * x) / dx;
Mz = Mt * Mt;
Mz2 = Mz * Mz;
MA = (@C0@ + @D1@ * Mz) + Mz2 * ((@D2@ + @D3@ * Mz) + Mz2 * (@D4@ + @D5@ * Mz));
Mpoly = Mt * Mz * MA;
M = @TH@ + @TL@ - (Mt + Mpoly);

{ x in [@LO@, @HI@] -> R - M in ? }

R - M -> (R - (s + lo)) + (lo - (e + (@TL@ - poly))) - (t - Mt) - (poly - Mpoly);
t - Mt -> (t - nu / de) + (nu - (1 - @C@ * x)) / de + (1 - @C@ * x) * (dx - de) / (de * dx);
nu - (1 - @C@ * x) -> (nu - (rnd(1 - rnd(@C@ * xh)) - rnd(@C@ * xl)))
                      + (rnd(1 - rnd(@C@ * xh)) - (1 - @C@ * xh)) - (rnd(@C@ * xl) - @C@ * xl);
