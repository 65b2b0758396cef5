# CosReduced: cos(h + l) for the reduced angle h + l, each operation rounded to the 80-bit
# format. Veltkamp's split (multiplier 2^32 + 1) gives hh, h rounded to 32 bits, and
# hl = h - hh exactly. M is the same formula computed exactly; the script bounds C - M over h in
# [@LO@, @HI@] with |l| <= @L@.
@rnd = float<x86_80, ne>;
@rnd32 = float<32, -16445, ne>;

h = rnd(h_);
l = rnd(l_);

hh = rnd32(h);
hl = h - hh;
square = rnd(hh * hh);
rest = rnd(hl * rnd(hh + h));
z = rnd(h * h);
hz = rnd(square * 0.5);
w = rnd(1 - hz);
z2 = rnd(z * z);
z4 = rnd(z2 * z2);
Q = rnd(rnd(rnd(@C0@ + rnd(@C1@ * z)) + rnd(z2 * rnd(@D2@ + rnd(@D3@ * z)))) +
        rnd(z4 * rnd(rnd(rnd(@D4@ + rnd(@D5@ * z)) + rnd(z2 * rnd(@D6@ + rnd(@D7@ * z)))) +
                     rnd(z4 * @D8@))));
tail = rnd(rnd(rnd(rnd(1 - w) - hz) - rnd(rest * 0.5)) + rnd(rnd(z2 * Q) - rnd(h * l)));
C = rnd(w + tail);

Mz = h * h;
Mz2 = Mz * Mz;
Mz4 = Mz2 * Mz2;
MQ = ((@C0@ + @C1@ * Mz) + Mz2 * (@D2@ + @D3@ * Mz)) +
     Mz4 * (((@D4@ + @D5@ * Mz) + Mz2 * (@D6@ + @D7@ * Mz)) + Mz4 * @D8@);
# 1 - h^2/2 + h^4 Q(h^2) - h l, with h^2 = hh^2 + hl (hh + h)
Mtail = (((1 - w) - hh * hh * 0.5) - hl * (hh + h) * 0.5) + (Mz2 * MQ - h * l);
M = w + Mtail;

{ h in [@LO@, @HI@] /\ |l| <= @L@ -> C - M in ? }

C - M -> (C - (w + tail)) + (tail - Mtail);
