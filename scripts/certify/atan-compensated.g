# The arc tangent from 1/32 to 1/2: atan(c) + atan(t), c = @C@ the nearest sixteenth,
# t = (x - c) / (1 + c x) formed as th + tl with the exact remainder of the division; each
# operation rounded to the 80-bit format, against the formula computed exactly, over x in
# [@LO@, @HI@]. The error-free steps are written as their exact results: Veltkamp's split gives
# hh, x rounded to 32 bits, and hl = x - hh; Dekker's product the exact error qe of th * dh;
# the fast two-sum s + e = a + b of a sum rounded, |a| >= |b| (1 beside c hh, dh1 beside s2,
# atan(c) beside |t| <= 1/32).
@rnd = float<x86_80, ne>;
@rnd32 = float<32, -16445, ne>;

x = rnd(x_);
num = rnd(x - @C@);
hh = rnd32(x);
hl = x - hh;
ch = rnd(@C@ * hh);
cl = rnd(@C@ * hl);
dh1 = rnd(1 + ch);
de1 = (1 + ch) - dh1;
s2 = rnd(de1 + cl);
dh = rnd(dh1 + s2);
de = (dh1 + s2) - dh;
inverse = rnd(1 / dh);
th = rnd(num * inverse);
q = rnd(th * dh);
qe = th * dh - q;
residual = rnd(rnd(rnd(num - q) - qe) - rnd(th * de));
tl = rnd(residual * inverse);
z = rnd(th * th);
z2 = rnd(z * z);
A = rnd(rnd(@C0@ + rnd(@D1@ * z)) +
        rnd(z2 * rnd(rnd(@D2@ + rnd(@D3@ * z)) + rnd(z2 * rnd(@D4@ + rnd(@D5@ * z))))));
poly = rnd(rnd(th * z) * A);
s = rnd(@TH@ + th);
e = (@TH@ + th) - s;
lo = rnd(e + rnd(@TL@ + rnd(tl + poly)));
R = rnd(s + lo);

d = 1 + @C@ * x;
Mt = (x - @C@) / d;
Mz = Mt * Mt;
Mz2 = Mz * Mz;
MA = (@C0@ + @D1@ * Mz) + Mz2 * ((@D2@ + @D3@ * Mz) + Mz2 * (@D4@ + @D5@ * Mz));
Mpoly = Mt * Mz * MA;
M = @TH@ + @TL@ + Mt + Mpoly;
Mres = num - th * d;
Mtl = Mres / d;

{ x in [@LO@, @HI@] -> R - M in ? }

R - M -> (R - (s + lo)) + (lo - (e + (@TL@ + (tl + poly)))) + (th + tl - Mt) + (poly - Mpoly);
th + tl - Mt -> (tl - Mtl) + (num - (x - @C@)) / d;
tl - Mtl -> (tl - residual * inverse) + (residual - Mres) * inverse + Mres * (inverse - 1 / d);
Mres -> d * (Mt - th) + (num - (x - @C@));
th - Mt -> (th - num * inverse) + num * (inverse - 1 / d) + (num - (x - @C@)) / d;
inverse - 1 / d -> (inverse - 1 / dh) + (d - dh) / (dh * d);
d - dh -> de - (s2 - (de1 + cl)) - (ch - @C@ * hh) - (cl - @C@ * hl);
residual - Mres -> (residual - ((num - q) - qe - th * de)) + th * (d - (dh + de));
d - (dh + de) -> -(s2 - (de1 + cl)) - (ch - @C@ * hh) - (cl - @C@ * hl);
