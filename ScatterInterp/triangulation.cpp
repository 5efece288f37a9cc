// Delaunay triangulation by lexicographic insertion and diagonal swapping.
#include "ScatterInterp/ScatterInterp.h"
#include "ScatterInterp/Numerics.h"
#include "ScatterInterp/Internal.h"
#include "ScatterInterp/Matrix.h"

#include <iomanip>
#include <vector>

#include <cmath>
#include <iostream>
#include <memory>
#include <stdexcept>

using si_internal::fatalHead;
using si_internal::maxOf;

// 1-based access: vertex e and neighbour entry e of triangle t, coordinates of point k.
#define TV(t, e) triangle_node[3 * ((t) - 1) + (e) - 1]
// A positive entry is the 1-based triangle across side e, which runs from vertex e to the next
// vertex. A negative entry marks a hull side and holds its link.
#define TN(t, e) triangle_neighbor[3 * ((t) - 1) + (e) - 1]
#define PX(k) node_xy[2 * ((k) - 1)]
#define PY(k) node_xy[2 * ((k) - 1) + 1]

namespace {

// Vertex at the end of side e; side 3 closes the triangle by returning to vertex 1.
inline int nextVertex(const int triangle_node[], int t, int e)
{
    return e <= 2 ? TV(t, e + 1) : TV(t, 1);
}

// Finds the hull edge that precedes a hull edge (the one whose link names it) and learns of
// every hull link written. Hull edges are coded 3t + e - 1 (t, e 1-based); a link is the
// negated code of the next hull edge counterclockwise.
//
// The exported construction steps walk around the shared vertex through the neighbour list,
// which costs the vertex's degree; r8tris2 keeps a table of predecessors instead, so points
// on long collinear hull stretches (grids) cost no more than points in general position.
// Both give the same edge, so the triangles are the same.
struct VertexWalk {
    // (t, e) ends at vertex v clockwise from the hull edge sought; returns its code.
    int before(const int triangle_node[], const int triangle_neighbor[], int /*code*/, int t,
               int e, int v) const
    {
        // Each step crosses into the neighbour and picks the side there that again ends at v: side
        // 3 ends at vertex 1, side 1 at vertex 2, side 2 at vertex 3. The walk therefore turns
        // around v until it meets a side without a neighbour, which is the hull edge arriving at
        // v.
        while (0 < TN(t, e)) {
            t = TN(t, e);
            if (TV(t, 1) == v) {
                e = 3;
            } else if (TV(t, 2) == v) {
                e = 1;
            } else {
                e = 2;
            }
        }
        return 3 * t + e - 1;
    }
    // Nothing to record, because the walk reads the links from the neighbour list each time.
    void linked(int /*from*/, int /*to*/) {}
};

struct PredecessorTable {
    // Entries of edges that have left the hull are not cleared, so look up only a code that is on
    // the hull or has just been moved by a swap.
    std::vector<int> pred; // pred[code of a hull edge] = code of the hull edge before it
    int before(const int* /*nodes*/, const int* /*neighbors*/, int code, int, int, int) const
    {
        return pred[static_cast<size_t>(code)];
    }
    void linked(int from, int to) { pred[static_cast<size_t>(to)] = from; }
};

// Declared ahead because the exported wrapper calls it before its definition.
template <typename Hull>
void vbedgWith(Hull& hull, double x, double y, double node_xy[], int triangle_node[],
               int triangle_neighbor[], int& ltri, int& ledg, int& rtri, int& redg);

template <typename Hull>
int swapecWith(Hull& hull, int i, int& top, int& btri, int& bedg, int node_num, double node_xy[],
               int triangle_node[], int triangle_neighbor[], int stack[]);

} // namespace

// Tells on which side of the directed line from (xv1, yv1) to (xv2, yv2), shifted by dv to its
// left, the point (xu, yu) lies: 1 for right, -1 for left, 0 for on the line within tolerance. For
// the line (0,0) to (1,0) with dv = 0, the point (0.5,-1) gives t = 1 and so returns 1.
int lrline(double xu, double yu, double xv1, double yv1, double xv2, double yv2, double dv)
{
    const double tol = 0.0000001;
    const double dx = xv2 - xv1;
    const double dy = yv2 - yv1;
    const double dxu = xu - xv1;
    const double dyu = yu - yv1;
    double m = std::fabs(dx);
    m = maxOf(m, std::fabs(dy));
    m = maxOf(m, std::fabs(dxu));
    m = maxOf(m, std::fabs(dyu));
    m = maxOf(m, std::fabs(dv));
    // The tolerance grows with the largest difference involved. With differences up to 1, a point
    // 1e-8 off a unit line counts as on it, since 1e-8 is below 1e-7.
    const double tolabs = tol * m;
    const double t = dy * dxu - dx * dyu + dv * std::sqrt(dx * dx + dy * dy);
    if (tolabs < t) {
        return 1;
    }
    if (-tolabs <= t) {
        return 0;
    }
    if (t < -tolabs) {
        return -1;
    }
    return 0; // not a number: undecided
}

// Chooses the diagonal of the quadrilateral 0, 1, 2, 3 by the circumcircle test: 1 prefers the
// diagonal 0-2, -1 prefers 1-3, and 0 means that neither is better. The test adds the angles at
// corners 0 and 2; a sum above 180 degrees calls for 0-2.
int diaedg(double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3)
{
    const double tol = 100.0 * 2.220446049250313E-016; // 100 * r8_epsilon()
    const double dx10 = x1 - x0;
    const double dy10 = y1 - y0;
    const double dx12 = x1 - x2;
    const double dy12 = y1 - y2;
    const double dx30 = x3 - x0;
    const double dy30 = y3 - y0;
    const double dx32 = x3 - x2;
    const double dy32 = y3 - y2;

    double tola = tol * maxOf(maxOf(std::fabs(dx10), std::fabs(dy10)),
                               maxOf(std::fabs(dx30), std::fabs(dy30)));
    const double tolb = tol * maxOf(maxOf(std::fabs(dx12), std::fabs(dy12)),
                                     maxOf(std::fabs(dx32), std::fabs(dy32)));
    // These dot products carry the signs of the cosines at corners 0 and 2. Two acute angles sum
    // to less than 180 degrees and two obtuse ones to more, so both cases are settled without the
    // sine.
    const double ca = dx10 * dx30 + dy10 * dy30;
    const double cb = dx12 * dx32 + dy12 * dy32;

    if (tola < ca && tolb < cb) {
        return -1;
    }
    if (ca < -tola && cb < -tolb) {
        return 1;
    }
    tola = maxOf(tola, tolb);
    // Up to a positive scale this is the sine of the angle sum, positive below 180 degrees. In the
    // unit square both dot products are 0, hence s = 0 and the result is 0.
    const double s = (dx10 * dy30 - dx30 * dy10) * cb + (dx32 * dy12 - dx12 * dy32) * ca;
    if (tola < s) {
        return -1;
    }
    if (s < -tola) {
        return 1;
    }
    return 0;
}

void vbedg(double x, double y, int /*node_num*/, double node_xy[], int /*triangle_num*/,
           int triangle_node[], int triangle_neighbor[], int& ltri, int& ledg, int& rtri,
           int& redg)
{
    // The walk needs no state beyond the neighbour list, so a caller outside this construction
    // need not maintain a predecessor table.
    VertexWalk walk;
    vbedgWith(walk, x, y, node_xy, triangle_node, triangle_neighbor, ltri, ledg, rtri, redg);
}

namespace {

// Finds the chain of hull edges visible from (x, y), meaning those with the point strictly to
// their right. Pass ltri = 0 and a visible edge in rtri, redg to search both ways; a nonzero ltri
// says that the left end is already known. On return rtri, redg is the last visible edge, but
// ltri, ledg is the invisible edge just before the first visible one.
template <typename Hull>
void vbedgWith(Hull& hull, double x, double y, double node_xy[], int triangle_node[],
               int triangle_neighbor[], int& ltri, int& ledg, int& rtri, int& redg)
{
    bool ldone;
    if (ltri == 0) {
        ldone = false;
        ltri = rtri;
        ledg = redg;
    } else {
        ldone = true;
    }

    // Move the right end counterclockwise while the next hull edge is visible.
    for (;;) {
        // Decodes the link to the next hull edge: 13 gives triangle 13 / 3 = 4 and side 13 % 3 + 1
        // = 2.
        const int l = -TN(rtri, redg);
        const int t = l / 3;
        const int e = l % 3 + 1;
        const int a = TV(t, e);
        const int b = nextVertex(triangle_node, t, e);
        // An edge in line with the point counts as invisible, which keeps flat triangles from
        // being built on it.
        if (lrline(x, y, PX(a), PY(a), PX(b), PY(b), 0.0) <= 0) {
            break;
        }
        rtri = t;
        redg = e;
    }

    if (ldone) {
        return;
    }

    // Move the left end clockwise to the hull edge before it while that one is visible.
    int t = ltri;
    int e = ledg;
    for (;;) {
        const int b = TV(t, e);
        // The side before e in the same triangle ends at b, which gives the walking variant its
        // starting side. The table variant uses only the code.
        const int code = hull.before(triangle_node, triangle_neighbor, 3 * t + e - 1, t,
                                     si_internal::wrap3(e - 1), b);
        t = code / 3;
        e = code % 3 + 1;
        const int a = TV(t, e);
        if (lrline(x, y, PX(a), PY(a), PX(b), PY(b), 0.0) <= 0) {
            break;
        }
    }
    ltri = t;
    ledg = e;
}

} // namespace

int swapec(int i, int& top, int& btri, int& bedg, int node_num, double node_xy[],
           int /*triangle_num*/, int triangle_node[], int triangle_neighbor[], int stack[])
{
    VertexWalk walk;
    return swapecWith(walk, i, top, btri, bedg, node_num, node_xy, triangle_node,
                      triangle_neighbor, stack);
}

namespace {

// Restores the Delaunay property around the new point i. Every stacked triangle must have i as a
// vertex, and the side opposite i is the one tested. Returns 0 once the stack is empty, or 8 when
// it would exceed node_num entries. The hull edge named by btri, bedg is followed if a swap moves
// it to another triangle.
template <typename Hull>
int swapecWith(Hull& hull, int i, int& top, int& btri, int& bedg, int node_num, double node_xy[],
               int triangle_node[], int triangle_neighbor[], int stack[])
{
    const double x = PX(i);
    const double y = PY(i);

    while (0 < top) {
        const int t = stack[top - 1];
        top = top - 1;

        int e;
        int b;
        // After this, e is the side opposite i, running from a to b.
        if (TV(t, 1) == i) {
            e = 2;
            b = TV(t, 3);
        } else if (TV(t, 2) == i) {
            e = 3;
            b = TV(t, 1);
        } else {
            e = 1;
            b = TV(t, 2);
        }
        const int a = TV(t, e);
        const int u = TN(t, e);
        // A hull side has no triangle behind it, so there is no diagonal to exchange.
        if (u <= 0) {
            continue;
        }

        int f;
        int c;
        // Finds side f of u that faces t, and the corner c opposite it. The quadrilateral is then
        // i, a, c, b.
        if (TN(u, 1) == t) {
            f = 1;
            c = TV(u, 3);
        } else if (TN(u, 2) == t) {
            f = 2;
            c = TV(u, 1);
        } else {
            f = 3;
            c = TV(u, 2);
        }

        // The present diagonal a-b joins the second and fourth points passed. Only a strict
        // preference for i-c causes a swap, so four points on one circle are left alone and cannot
        // be flipped back and forth.
        if (diaedg(x, y, PX(a), PY(a), PX(c), PY(c), PX(b), PY(b)) != 1) {
            continue;
        }

        const int em1 = si_internal::wrap3(e - 1);
        const int ep1 = si_internal::wrap3(e + 1);
        const int fm1 = si_internal::wrap3(f - 1);
        const int fp1 = si_internal::wrap3(f + 1);

        // The triangles i, a, b and b, a, c become i, a, c and b, i, c. One vertex changes in
        // each, and both keep their counterclockwise order.
        TV(t, ep1) = c;
        TV(u, fp1) = i;
        // Both outer links must be read before the next lines overwrite them. Afterwards side a-c
        // belongs to t, side b-i to u, and the new diagonal is shared.
        const int r = TN(t, ep1);
        const int s = TN(u, fp1);
        TN(t, ep1) = u;
        TN(u, fp1) = t;
        TN(t, e) = s;
        TN(u, f) = r;

        // The side of u now opposite i is c-b. It has not been tested against i yet, so u goes on
        // the stack if something lies beyond it.
        if (0 < TN(u, fm1)) {
            top = top + 1;
            if (node_num < top) {
                return 8;
            }
            stack[top - 1] = u;
        }

        if (0 < s) {
            // The triangle beyond a-c still names u as its neighbour and has to name t instead.
            if (TN(s, 1) == u) {
                TN(s, 1) = t;
            } else if (TN(s, 2) == u) {
                TN(s, 2) = t;
            } else {
                TN(s, 3) = t;
            }
            top = top + 1;
            if (node_num < top) {
                return 8;
            }
            stack[top - 1] = t;
        } else {
            // The edge that the caller tracks has just moved from u to t, so its name moves too.
            if (u == btri && fp1 == bedg) {
                btri = t;
                bedg = e;
            }
            // The hull edge from (u, fp1) is now (t, e): relink the one before it.
            const int moved = 3 * t + e - 1;
            // The table is asked with the old code, under which the predecessor is still filed.
            // The walk starts from side i-a of t, which ends at a, where the moved edge begins.
            const int p = hull.before(triangle_node, triangle_neighbor, 3 * u + fp1 - 1, t, em1, a);
            TN(p / 3, p % 3 + 1) = -moved;
            hull.linked(p, moved);
            // s is the link to the following hull edge, taken over unchanged, so that edge now has
            // the moved one as its predecessor.
            hull.linked(moved, -s);
        }

        if (0 < r) {
            // Same repair on the other side: the triangle beyond b-i belonged to t and now borders
            // u.
            if (TN(r, 1) == t) {
                TN(r, 1) = u;
            } else if (TN(r, 2) == t) {
                TN(r, 2) = u;
            } else {
                TN(r, 3) = u;
            }
        } else {
            if (t == btri && ep1 == bedg) {
                btri = u;
                bedg = f;
            }
            // The hull edge from (t, ep1) is now (u, f): relink the one before it.
            const int moved = 3 * u + f - 1;
            // Here the moved edge begins at b, so the walk starts from side c-b of u.
            const int p = hull.before(triangle_node, triangle_neighbor, 3 * t + ep1 - 1, u, fm1, b);
            TN(p / 3, p % 3 + 1) = -moved;
            hull.linked(p, moved);
            hull.linked(moved, -r);
        }
    }
    return 0;
}

} // namespace

// Builds the triangulation by sweeping over the sorted points: a first fan, then one point at a
// time joined to the hull edges it sees, followed by swaps. Returns 0 on success, 225 if no three
// points span a triangle, and 8 if the swap stack overflows; non-finite or coincident points
// throw. On success the points are back in the caller's order and triangle_node uses the caller's
// numbering.
int r8tris2(int node_num, double node_xy[], int& triangle_num, int triangle_node[],
            int triangle_neighbor[])
{
    // A negative count fails here with std::bad_array_new_length.
    std::unique_ptr<int[]> stack(new int[node_num]);
    const double tol = 100.0 * r8_epsilon();

    // Coordinates that are not finite numbers have no place in the plane: refuse them
    // before anything is reordered.
    for (int k = 0; k < node_num; ++k) {
        if (!std::isfinite(node_xy[2 * k]) || !std::isfinite(node_xy[2 * k + 1])) {
            fatalHead("R8TRIS2");
            std::cerr << "  Point number I = " << k << " has a coordinate that is not a finite number.\n";
            std::cerr << "  X,Y(I) = " << node_xy[2 * k] << "  " << node_xy[2 * k + 1] << "\n";
            throw std::runtime_error("Delaunay triangulation failed");
        }
    }

    // Sort the points lexicographically.
    std::unique_ptr<int[]> indx(r82row_sort_heap_index_a(node_num, node_xy));
    r82row_permute(node_num, indx.get(), node_xy);

    // Consecutive sorted points must be distinct.
    for (int i = 2; i <= node_num; ++i) {
        const int m = i - 1;
        const int m1 = i;
        bool distinct = false;
        for (int j = 0; j < 2; ++j) {
            const double a = node_xy[2 * (m - 1) + j];
            const double b = node_xy[2 * (m1 - 1) + j];
            // One clearly different coordinate is enough. The added 1 keeps the tolerance from
            // vanishing near the origin, where a purely relative test would accept almost any gap.
            if (tol * (maxOf(std::fabs(a), std::fabs(b)) + 1.0) < std::fabs(a - b)) {
                distinct = true;
                break;
            }
        }
        if (!distinct) {
            fatalHead("R8TRIS2");
            std::cerr << "  Fails for point number I = " << i << "\n";
            std::cerr << "  M =  " << m << "\n";
            std::cerr << "  M1 = " << m1 << "\n";
            std::cerr << "  X,Y(M)  = " << PX(m) << "  " << PY(m) << "\n";
            std::cerr << "  X,Y(M1) = " << PX(m1) << "  " << PY(m1) << "\n";
            throw std::runtime_error("Delaunay triangulation failed");
        }
    }

    // First non-collinear point.
    const int m1 = 1;
    const int m2 = 2;
    int j = 3;
    int lr;
    for (;;) {
        // Reached when every point lies on the line through the first two, or when there are fewer
        // than three points.
        if (node_num < j) {
            fatalHead("R8TRIS2");
            return 225;
        }
        lr = lrline(PX(j), PY(j), PX(m1), PY(m1), PX(m2), PY(m2), 0.0);
        if (lr != 0) {
            break;
        }
        ++j;
    }

    // Fan of triangles over the collinear points 1..j-1 with apex j.
    const int m = j;
    triangle_num = j - 2;
    int ltri;
    int ledg;
    // The apex is left of the line, so the order k, k + 1, apex is counterclockwise. For j = 4 the
    // triangles are 1,2,4 and 2,3,4, and the hull links run through codes 3, 6, 7, 5 and back to
    // 3.
    if (lr == -1) {
        TV(1, 1) = m1;
        TV(1, 2) = m2;
        TV(1, 3) = m;
        TN(1, 3) = -3;
        for (int k = 2; k <= j - 2; ++k) {
            TV(k, 1) = k;
            TV(k, 2) = k + 1;
            TV(k, 3) = m;
            TN(k - 1, 1) = -3 * k;
            TN(k - 1, 2) = k;
            TN(k, 3) = k - 1;
        }
        TN(j - 2, 1) = -3 * (j - 2) - 1;
        TN(j - 2, 2) = -5;
        // In both branches ltri, ledg names the hull edge that ends at the apex, the latest point
        // in sorted order. The insertion loop relies on this.
        ltri = j - 2;
        ledg = 2;
    } else {
        // The apex is right of the line, so the base vertices are reversed to stay
        // counterclockwise. For j = 4 the triangles are 2,1,4 and 3,2,4, with hull links through
        // codes 3, 4, 8, 6 and back to 3.
        TV(1, 1) = m2;
        TV(1, 2) = m1;
        TV(1, 3) = m;
        TN(1, 1) = -4;
        for (int k = 2; k <= j - 2; ++k) {
            TV(k, 1) = k + 1;
            TV(k, 2) = k;
            TV(k, 3) = m;
            TN(k - 1, 3) = k;
            TN(k, 1) = -3 * k + 3;
            TN(k, 2) = k - 1;
        }
        TN(j - 2, 3) = -3 * (j - 2);
        TN(1, 2) = -3 * (j - 2) - 2;
        ltri = 1;
        ledg = 2;
    }

    // Predecessor of every hull edge, kept up to date with each hull link written.
    PredecessorTable hull;
    // A triangulation of n points has at most 2n - 5 triangles, so the largest code is 6n - 13.
    // For n = 10 that is 47, within the 63 entries.
    hull.pred.assign(6 * static_cast<size_t>(node_num) + 3, 0);
    for (int t = 1; t <= triangle_num; ++t) {
        for (int e = 1; e <= 3; ++e) {
            if (TN(t, e) < 0) {
                hull.linked(3 * t + e - 1, -TN(t, e));
            }
        }
    }

    // Insert the remaining points in order; each lies outside the current hull.
    int top = 0;
    for (int i = j + 1; i <= node_num; ++i) {
        const int mi = i;
        const int a1 = TV(ltri, ledg);
        const int a2 = nextVertex(triangle_node, ltri, ledg);
        lr = lrline(PX(mi), PY(mi), PX(a1), PY(a1), PX(a2), PY(a2), 0.0);

        int rtri;
        int redg;
        // The tracked edge ends at the previous point, and a later point in sorted order sees that
        // edge or the one after it. If it sees the tracked edge, ltri = 0 asks for the left end as
        // well; if not, the tracked edge already is the left end.
        if (0 < lr) {
            rtri = ltri;
            redg = ledg;
            ltri = 0;
        } else {
            const int l = -TN(ltri, ledg);
            rtri = l / 3;
            redg = l % 3 + 1;
        }

        vbedgWith(hull, PX(mi), PY(mi), node_xy, triangle_node, triangle_neighbor, ltri, ledg,
                  rtri, redg);

        const int n = triangle_num + 1;
        int l = -TN(ltri, ledg);
        int tnew = triangle_num;
        for (;;) {
            const int t = l / 3;
            const int e = l % 3 + 1;
            // The link to the next visible edge has to be saved before the entry is replaced by
            // the new triangle. After the last pass l holds the first hull edge beyond the chain.
            l = -TN(t, e);
            const int v2 = TV(t, e);
            const int v1 = nextVertex(triangle_node, t, e);
            triangle_num = triangle_num + 1;
            tnew = triangle_num;
            TN(t, e) = tnew;
            // The point lies to the right of the edge, so the edge is taken in reverse to make the
            // new triangle counterclockwise.
            TV(tnew, 1) = v1;
            TV(tnew, 2) = v2;
            TV(tnew, 3) = mi;
            TN(tnew, 1) = t;
            // Neighbouring triangles of the fan are numbered consecutively. The entries at its two
            // ends name no real neighbour and are replaced after the loop.
            TN(tnew, 2) = tnew - 1;
            TN(tnew, 3) = tnew + 1;
            top = top + 1;
            if (node_num < top) {
                fatalHead("R8TRIS2");
                std::cerr << "  Stack overflow.\n";
                return 8;
            }
            stack[top - 1] = tnew;
            if (t == rtri && e == redg) {
                break;
            }
        }

        // The chain is replaced by two hull edges meeting at the new point: side 2 of triangle n
        // arriving and side 3 of tnew leaving. With n = 5 and tnew = 6 their codes are 16 and 20.
        TN(ltri, ledg) = -3 * n - 1;
        TN(n, 2) = -3 * tnew - 2;
        TN(tnew, 3) = -l;
        hull.linked(3 * ltri + ledg - 1, 3 * n + 1);
        hull.linked(3 * n + 1, 3 * tnew + 2);
        hull.linked(3 * tnew + 2, l);

        // Tracks the edge that ends at the new point, ready for the next insertion. It is passed
        // to the swaps by reference, so it stays right if its triangle changes.
        ltri = n;
        ledg = 2;
        const int error = swapecWith(hull, mi, top, ltri, ledg, node_num, node_xy, triangle_node,
                                     triangle_neighbor, stack.get());
        if (error != 0) {
            fatalHead("R8TRIS2");
            std::cerr << "  Error return from SWAPEC.\n";
            return error;
        }
    }

    // Back to the caller's point numbering and order.
    for (int k = 0; k < 3 * triangle_num; ++k) {
        triangle_node[k] = indx[triangle_node[k] - 1];
    }
    // The index array is inverted in place, so this must come after the vertex numbers have been
    // translated through it.
    perm_inverse(node_num, indx.get());
    r82row_permute(node_num, indx.get(), node_xy);
    return 0;
}

void triangulation_order3_print(int node_num, int triangle_num, double node_xy[],
                                int triangle_node[], int triangle_neighbor[])
{
    std::cout << "\nTRIANGULATION_ORDER3_PRINT\n  Information defining a triangulation.\n\n"
              << "  The number of nodes is " << node_num << "\n";
    r8mat_transpose_print(2, node_num, node_xy, "  Node coordinates");
    std::cout << "\n  The number of triangles is " << triangle_num << "\n\n"
              << "  Sets of three nodes are used as vertices of\n"
              << "  the triangles.  For each triangle, the nodes\n"
              << "  are listed in counterclockwise order.\n";
    i4mat_transpose_print(3, triangle_num, triangle_node, "  Triangle nodes");
    std::cout << "\n  On each side of a given triangle, there is either\n"
              << "  another triangle, or a piece of the convex hull.\n"
              << "  For each triangle, we list the indices of the three\n"
              << "  neighbors, or (if negative) the codes of the\n"
              << "  segments of the convex hull.\n";
    i4mat_transpose_print(3, triangle_num, triangle_neighbor, "  Triangle neighbors");

    // A negative count is treated as empty, which keeps the vector's range valid.
    const long long entries = 3LL * (triangle_num < 0 ? 0 : triangle_num);
    // Sorting happens on a copy, leaving the caller's triangles untouched.
    std::vector<int> vertices(triangle_node, triangle_node + entries);
    i4vec_sort_heap_a(static_cast<int>(entries), vertices.data());
    const int vertexCount = i4vec_sorted_unique(static_cast<int>(entries), vertices.data());
    // Euler's formula for a triangulated region without holes. A square cut into two triangles
    // gives 2 * 4 - 2 - 2 = 4. Nodes used by no triangle are not counted.
    const int boundary = 2 * vertexCount - triangle_num - 2;
    std::cout << "\n  The number of boundary points is " << boundary << "\n\n"
              << "  The segments that make up the convex hull can be\n"
              << "  determined from the negative entries of the triangle\n"
              << "  neighbor list.\n\n"
              << "     #   Tri  Side    N1    N2\n\n";
    int k = 0;
    for (int t = 0; t < triangle_num; ++t) {
        for (int e = 1; e <= 3; ++e) {
            const int v = triangle_neighbor[3LL * t + e - 1];
            if (v >= 0) {
                continue;
            }
            // The row describes the hull edge that this entry links to, not the side holding the
            // entry. In a closed hull each edge is the successor of exactly one other, so each is
            // still listed once.
            const int s = -v;
            const int tri = s / 3;
            // A code that names no existing triangle ends the listing before it could be used as
            // an index.
            if (tri < 1 || triangle_num < tri) {
                std::cout << "\n  Sorry, this data does not use the R8TRIS2\n"
                          << "  convention for convex hull segments.\n";
                return;
            }
            const int s1 = (s % 3) + 1;
            const int s2 = i4_wrap(s1 + 1, 1, 3);
            k = k + 1;
            std::cout << "  " << std::setw(4) << k << "  " << std::setw(4) << tri << "  "
                      << std::setw(4) << s1 << "  " << std::setw(4)
                      << triangle_node[3LL * (tri - 1) + s1 - 1] << "  " << std::setw(4)
                      << triangle_node[3LL * (tri - 1) + s2 - 1] << "\n";
        }
    }
}
