// Triangle search by walking through a Delaunay triangulation, and linear interpolation on it.
#include "ScatterInterp/ScatterInterp.h"
#include "ScatterInterp/Internal.h"

#include <atomic>
#include <iostream>
#include <memory>
#include <stdexcept>

using si_internal::fatalHead;

namespace {
// Triangle (0-based) where the last successful search ended; the next one starts there.
std::atomic<int> g_lastTriangle{-1};
} // namespace

// Each pass computes the barycentric coordinates of p in the current triangle and crosses an edge
// whose opposite corner has a negative coordinate. Node numbers in triangle_node and the returned
// triangle_index count from 0, while positive entries of triangle_neighbor count from 1. On
// return, edge is 0 when p lies in the triangle, or -1, -2 or -3 for the hull side that p lies
// beyond. An exit by exception also sets edge to 0, so edge alone does not signal success.
void triangulation_search_delaunay(int node_num, double node_xy[], int triangle_order,
                                   int triangle_num, int triangle_node[], int triangle_neighbor[],
                                   double p[], int& triangle_index, double& alpha, double& beta,
                                   double& gamma, int& edge, int& step_num)
{
    if (triangle_num < 1 || triangle_order < 3) {
        fatalHead("TRIANGULATION_SEARCH_DELAUNAY");
        std::cerr << "  The triangulation is unusable: TRIANGLE_NUM = " << triangle_num
                  << ", TRIANGLE_ORDER = " << triangle_order << "\n";
        throw std::runtime_error("Triangle search needs at least one triangle of order 3");
    }

    step_num = -1;
    edge = 0;
    const int remembered = g_lastTriangle.load();
    // The remembered triangle may come from a larger mesh, so it is used only if the index exists
    // here. Otherwise the walk starts in the middle: with 5 triangles, 6 / 2 - 1 = 2.
    int t = (0 <= remembered && remembered < triangle_num) ? remembered
                                                           : (triangle_num + 1) / 2 - 1;
    for (;;) {
        step_num = step_num + 1;
        // The first pass has step_num 0, so a walk may examine triangle_num + 1 triangles before
        // it is declared cyclic.
        if (triangle_num < step_num) {
            fatalHead("TRIANGULATION_SEARCH_DELAUNAY");
            std::cerr << "  The algorithm seems to be cycling.\n";
            std::cerr << "  Current triangle is " << t << "\n";
            triangle_index = t;
            edge = 0;
            throw std::runtime_error("Triangle search seems to be cycling");
        }

        const long long base = static_cast<long long>(triangle_order) * t;
        const int a = triangle_node[base];
        const int b = triangle_node[base + 1];
        const int c = triangle_node[base + 2];
        const int corners[3] = {a, b, c};
        for (const int v : corners) {
            if (v < 0 || node_num <= v) {
                fatalHead("TRIANGULATION_SEARCH_DELAUNAY");
                std::cerr << "  Triangle " << t << " names node " << v << " outside 0.."
                          << node_num - 1 << "\n";
                triangle_index = t;
                edge = 0;
                throw std::runtime_error("Triangle search met an invalid triangle node list");
            }
        }
        // Corner c is the local origin. This makes alpha and beta the solution of a 2 by 2 system,
        // and gamma follows from the sum being 1.
        const double xc = node_xy[2 * static_cast<long long>(c)];
        const double yc = node_xy[2 * static_cast<long long>(c) + 1];
        const double dxa = node_xy[2 * static_cast<long long>(a)] - xc;
        const double dya = node_xy[2 * static_cast<long long>(a) + 1] - yc;
        const double dxb = node_xy[2 * static_cast<long long>(b)] - xc;
        const double dyb = node_xy[2 * static_cast<long long>(b) + 1] - yc;
        const double dxp = p[0] - xc;
        const double dyp = p[1] - yc;
        const double det = dxa * dyb - dya * dxb;
        alpha = (dxp * dyb - dyp * dxb) / det;
        beta = (dxa * dyp - dya * dxp) / det;
        gamma = 1.0 - alpha - beta;

        // Zero is accepted, so a point on a shared edge or corner belongs to whichever adjoining
        // triangle the walk reaches first.
        if (0.0 <= alpha && 0.0 <= beta && 0.0 <= gamma) {
            break;
        }

        const int* nb = triangle_neighbor + 3 * static_cast<long long>(t);
        int next = 0;
        // Side 2 joins b and c, opposite a, so alpha selects nb[1]; likewise beta selects nb[2]
        // and gamma nb[0]. A negative coordinate at a hull side does not end the walk while
        // another one still offers a neighbour: alpha = -0.2 with nb[1] = -7 and beta = -0.1 with
        // nb[2] = 4 moves to t = 3.
        if (alpha < 0.0 && 0 < nb[1]) {
            next = nb[1];
        } else if (beta < 0.0 && 0 < nb[2]) {
            next = nb[2];
        } else if (gamma < 0.0 && 0 < nb[0]) {
            next = nb[0];
        }
        if (0 < next) {
            if (triangle_num < next) {
                fatalHead("TRIANGULATION_SEARCH_DELAUNAY");
                std::cerr << "  Triangle " << t << " names neighbour " << next
                          << " beyond TRIANGLE_NUM = " << triangle_num << "\n";
                triangle_index = t;
                edge = 0;
                throw std::runtime_error("Triangle search met an invalid neighbour list");
            }
            t = next - 1;
            continue;
        }

        // No negative coordinate has a neighbour left to cross, so p is outside through this side.
        // The coordinates stay as computed, one of them negative.
        if (alpha < 0.0) {
            edge = -2;
            break;
        }
        if (beta < 0.0) {
            edge = -3;
            break;
        }
        if (gamma < 0.0) {
            edge = -1;
            break;
        }

        // Only coordinates that are not numbers get here, since they fail every comparison above,
        // for instance 0 / 0 in a triangle of zero area.
        fatalHead("TRIANGULATION_ORDER3_SEARCH");
        std::cerr << "  The algorithm seems to have reached a dead end\n";
        std::cerr << "  after " << step_num << " steps.\n";
        triangle_index = t;
        edge = 0;
        throw std::runtime_error("Triangle search seems to have reached a dead end");
    }

    triangle_index = t;
    // Hull exits are remembered too, while the throwing paths leave the earlier value in place.
    g_lastTriangle.store(t);
}

// Returns ni values in an array that the caller must release with delete[]. Queries that lie near
// their predecessor are found in few steps, because each search resumes where the last one ended.
double* pwl_interp_2d_scattered_value(int nd, double xyd[], double zd[], int t_num, int t[],
                                      int t_neighbor[], int ni, double xyi[])
{
    // The smart pointer frees the results if a search throws partway through.
    std::unique_ptr<double[]> zi(new double[ni]);
    for (int i = 0; i < ni; ++i) {
        int j = 0;
        double alpha = 0.0;
        double beta = 0.0;
        double gamma = 0.0;
        int edge = 0;
        int step_num = 0;
        triangulation_search_delaunay(nd, xyd, 3, t_num, t, t_neighbor,
                                      xyi + 2 * static_cast<long long>(i), j, alpha, beta,
                                      gamma, edge, step_num);
        const long long base = 3 * static_cast<long long>(j);
        // Weights 0.5, 0.25, 0.25 on values 2, 4, 8 give 1 + 1 + 2 = 4. The returned edge is not
        // consulted, so a point outside the hull gets the plane of its last triangle extended to
        // it.
        zi[i] = alpha * zd[t[base]] + beta * zd[t[base + 1]] + gamma * zd[t[base + 2]];
    }
    return zi.release();
}
