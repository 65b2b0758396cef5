# SinReduced: sin(h + l) for the reduced angle h + l, each operation rounded to the 80-bit
# format. M is the same formula computed exactly; the script bounds S - M over h in
# [@LO@, @HI@] with |l| <= @L@.
@rnd = float<x86_80, ne>;

h = rnd(h_);
l = rnd(l_);

z = rnd(h * h);
z2 = rnd(z * z);
z4 = rnd(z2 * z2);
P = rnd(rnd(rnd(@C0@ + rnd(@C1@ * z)) + rnd(z2 * rnd(@D2@ + rnd(@D3@ * z)))) +
        rnd(z4 * rnd(rnd(rnd(@D4@ + rnd(@D5@ * z)) + rnd(z2 * rnd(@D6@ + rnd(@D7@ * z)))) +
                     rnd(z4 * @D8@))));
tail = rnd(rnd(l - rnd(rnd(l * z) * 0.5)) + rnd(rnd(h * z) * P));
S = rnd(h + tail);

Mz = h * h;
Mz2 = Mz * Mz;
Mz4 = Mz2 * Mz2;
MP = ((@C0@ + @C1@ * Mz) + Mz2 * (@D2@ + @D3@ * Mz)) +
     Mz4 * (((@D4@ + @D5@ * Mz) + Mz2 * (@D6@ + @D7@ * Mz)) + Mz4 * @D8@);
Mtail = (l - l * Mz * 0.5) + h * Mz * MP;
M = h + Mtail;

{ h in [@LO@, @HI@] /\ |l| <= @L@ -> S - M in ? }
