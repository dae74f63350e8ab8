#include "contours/TriangulationPredicates.h"

#include <cmath>
#include <limits>

// Expansion arithmetic after Shewchuk ("Adaptive Precision Floating-Point Arithmetic and Fast Robust
// Geometric Predicates", 1997): a value is held as a sum of doubles ordered by magnitude, each
// product and sum split into its rounded value and the exact error. The sign of an expansion is the
// sign of its largest component. No fused multiply-add may stand in for the products' splitting.

namespace triangulation {

namespace {

constexpr double kSplitter = 134217729.0;   // 2^27 + 1

inline void twoSum(double a, double b, double& x, double& y)
{
    x = a + b;
    const double bv = x - a, av = x - bv;
    y = (a - av) + (b - bv);
}

inline void split(double a, double& hi, double& lo)
{
    const double c = kSplitter * a, big = c - a;
    hi = c - big;
    lo = a - hi;
}

inline void twoProduct(double a, double b, double& x, double& y)
{
    x = a * b;
    double ah, al, bh, bl;
    split(a, ah, al);
    split(b, bh, bl);
    const double e1 = x - ah * bh, e2 = e1 - al * bh, e3 = e2 - ah * bl;
    y = al * bl - e3;
}

inline bool exactDifference(double a, double b, double& d)
{
    d = a - b;
    const double bv = a - d, av = d + bv;
    return (a - av) + (bv - b) == 0;
}

// h = e + f, zero components left out; h has room for elen + flen.
int sum(int elen, const double* e, int flen, const double* f, double* h)
{
    int i = 0, j = 0, k = 0;
    auto next = [&] { return j >= flen || (i < elen && std::abs(e[i]) < std::abs(f[j])) ? e[i++] : f[j++]; };
    double q = next();
    while (i < elen || j < flen) {
        double qn, hh;
        twoSum(q, next(), qn, hh);
        if (hh != 0)
            h[k++] = hh;
        q = qn;
    }
    if (q != 0 || k == 0)
        h[k++] = q;
    return k;
}

// h = e × b, zero components left out; h has room for 2 × elen.
int scale(int elen, const double* e, double b, double* h)
{
    double q, hh;
    twoProduct(e[0], b, q, hh);
    int k = 0;
    if (hh != 0)
        h[k++] = hh;
    for (int i = 1; i < elen; ++i) {
        double p1, p0, s;
        twoProduct(e[i], b, p1, p0);
        twoSum(q, p0, s, hh);
        if (hh != 0)
            h[k++] = hh;
        twoSum(p1, s, q, hh);
        if (hh != 0)
            h[k++] = hh;
    }
    if (q != 0 || k == 0)
        h[k++] = q;
    return k;
}

// a × b − c × d as an expansion of at most four components.
int crossDifference(double a, double b, double c, double d, double* h)
{
    double p[2], q[2];
    twoProduct(a, b, p[1], p[0]);
    twoProduct(c, d, q[1], q[0]);
    q[0] = -q[0];
    q[1] = -q[1];
    return sum(2, p, 2, q, h);
}

// lift × m, lift = x² + y² of the point: (m × x) × x + (m × y) × y.
int liftTimes(int mlen, const double* m, double x, double y, double* h)
{
    double mx[48], mxx[96], my[48], myy[96];
    const int xl = scale(mlen, m, x, mx), xxl = scale(xl, mx, x, mxx);
    const int yl = scale(mlen, m, y, my), yyl = scale(yl, my, y, myy);
    return sum(xxl, mxx, yyl, myy, h);
}

} // namespace

double orientExact(double ax, double ay, double bx, double by, double cx, double cy)
{
    double acx, acy, bcx, bcy;
    if (exactDifference(ax, cx, acx) & exactDifference(ay, cy, acy) & exactDifference(bx, cx, bcx)
        & exactDifference(by, cy, bcy)) {
        // Points near each other (a grid, a row of marks): acx·bcy − acy·bcx from two exact products.
        double d[4];
        return d[crossDifference(acx, bcy, acy, bcx, d) - 1];
    }
    double ab[4], bc[4], ca[4], t[8], d[12];
    const int abl = crossDifference(ax, by, ay, bx, ab);
    const int bcl = crossDifference(bx, cy, by, cx, bc);
    const int cal = crossDifference(cx, ay, cy, ax, ca);
    const int tl = sum(abl, ab, bcl, bc, t);
    const int dl = sum(tl, t, cal, ca, d);
    return d[dl - 1];
}

double inCircleExact(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy)
{
    {
        // The same evaluation in the wider long double first, against the same bound scaled to its
        // rounding: points on an arc, where doubles cannot tell, are told here for little cost.
        using Wide = long double;
        const Wide adx = Wide(ax) - dx, ady = Wide(ay) - dy, bdx = Wide(bx) - dx, bdy = Wide(by) - dy;
        const Wide cdx = Wide(cx) - dx, cdy = Wide(cy) - dy;
        const Wide bdxcdy = bdx * cdy, cdxbdy = cdx * bdy, cdxady = cdx * ady, adxcdy = adx * cdy;
        const Wide adxbdy = adx * bdy, bdxady = bdx * ady;
        const Wide alift = adx * adx + ady * ady, blift = bdx * bdx + bdy * bdy, clift = cdx * cdx + cdy * cdy;
        const Wide det = alift * (bdxcdy - cdxbdy) + blift * (cdxady - adxcdy) + clift * (adxbdy - bdxady);
        const Wide permanent = (std::fabs(bdxcdy) + std::fabs(cdxbdy)) * alift + (std::fabs(cdxady) + std::fabs(adxcdy)) * blift
                               + (std::fabs(adxbdy) + std::fabs(bdxady)) * clift;
        const Wide eps = std::numeric_limits<Wide>::epsilon() / 2;
        const Wide bound = (10 + 96 * eps) * eps * permanent;
        if (det > bound)
            return 1;
        if (-det > bound)
            return -1;
    }
    double adx, ady, bdx, bdy, cdx, cdy;
    const bool exact = exactDifference(ax, dx, adx) & exactDifference(ay, dy, ady) & exactDifference(bx, dx, bdx)
                       & exactDifference(by, dy, bdy) & exactDifference(cx, dx, cdx) & exactDifference(cy, dy, cdy);
    if (exact) {
        // The differences are exact (neighbours on a grid, points far from the origin): the
        // determinant of them is the whole value.
        double bc[4], ca[4], ab[4], adet[32], bdet[32], cdet[32], abdet[64], det[96];
        const int bcl = crossDifference(bdx, cdy, cdx, bdy, bc);
        const int cal = crossDifference(cdx, ady, adx, cdy, ca);
        const int abl = crossDifference(adx, bdy, bdx, ady, ab);
        const int al = liftTimes(bcl, bc, adx, ady, adet);
        const int bl = liftTimes(cal, ca, bdx, bdy, bdet);
        const int cl = liftTimes(abl, ab, cdx, cdy, cdet);
        const int abdl = sum(al, adet, bl, bdet, abdet);
        const int dl = sum(abdl, abdet, cl, cdet, det);
        return det[dl - 1];
    }
    // From the coordinates themselves: the lifted 4 × 4 determinant expanded along the lift column,
    // L(a)·|bcd| − L(b)·|cda| + L(c)·|dab| − L(d)·|abc|, each 3 × 3 minor a sum of 2 × 2 ones.
    double ab[4], bc[4], cd[4], da[4], ac[4], bd[4];
    const int abl = crossDifference(ax, by, bx, ay, ab);
    const int bcl = crossDifference(bx, cy, cx, by, bc);
    const int cdl = crossDifference(cx, dy, dx, cy, cd);
    const int dal = crossDifference(dx, ay, ax, dy, da);
    const int acl = crossDifference(ax, cy, cx, ay, ac);
    const int bdl = crossDifference(bx, dy, dx, by, bd);
    double t8[8], cda[12], dab[12], abc[12], bcd[12];
    int tl = sum(cdl, cd, dal, da, t8);
    const int cdal = sum(tl, t8, acl, ac, cda);
    tl = sum(dal, da, abl, ab, t8);
    const int dabl = sum(tl, t8, bdl, bd, dab);
    for (int i = 0; i < 4; ++i) {
        bd[i] = -bd[i];
        ac[i] = -ac[i];
    }
    tl = sum(abl, ab, bcl, bc, t8);
    const int abcl = sum(tl, t8, acl, ac, abc);
    tl = sum(bcl, bc, cdl, cd, t8);
    const int bcdl = sum(tl, t8, bdl, bd, bcd);
    double adet[96], bdet[96], cdet[96], ddet[96], abdet[192], cddet[192], det[384];
    const int al = liftTimes(bcdl, bcd, ax, ay, adet);
    int bl = liftTimes(cdal, cda, bx, by, bdet);
    for (int i = 0; i < bl; ++i)
        bdet[i] = -bdet[i];
    const int cl = liftTimes(dabl, dab, cx, cy, cdet);
    int dl = liftTimes(abcl, abc, dx, dy, ddet);
    for (int i = 0; i < dl; ++i)
        ddet[i] = -ddet[i];
    const int abdl = sum(al, adet, bl, bdet, abdet);
    const int cddl = sum(cl, cdet, dl, ddet, cddet);
    const int detl = sum(abdl, abdet, cddl, cddet, det);
    return det[detl - 1];
}

} // namespace triangulation
