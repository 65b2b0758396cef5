# The arc tangent below 1/32: x + x^3 A(x^2), each operation rounded to the 80-bit format,
# against the same formula computed exactly, over x in [@LO@, @HI@].
@rnd = float<x86_80, ne>;

x = rnd(x_);
z = rnd(x * x);
z2 = rnd(z * z);
A = rnd(rnd(@C0@ + rnd(@D1@ * z)) +
        rnd(z2 * rnd(rnd(@D2@ + rnd(@D3@ * z)) + rnd(z2 * rnd(@D4@ + rnd(@D5@ * z))))));
R = rnd(x + rnd(rnd(x * z) * A));

Mz = x * x;
Mz2 = Mz * Mz;
MA = (@C0@ + @D1@ * Mz) + Mz2 * ((@D2@ + @D3@ * Mz) + Mz2 * (@D4@ + @D5@ * Mz));
M = x + x * Mz * MA;

{ x in [@LO@, @HI@] -> R - M in ? }
