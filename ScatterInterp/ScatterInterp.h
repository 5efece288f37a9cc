#pragma once

// Delaunay triangulation and scattered-data interpolation of libScatterInterp.
//
// Arrays are passed by pointer and stay owned by the caller:
//   node_xy            2 doubles a point (x, y)
//   triangle_node      3 ints a triangle, 0-based point indices, counterclockwise
//   triangle_neighbor  3 ints a triangle; entry e belongs to the edge from vertex e to
//                      vertex e+1; > 0: 1-based number of the adjacent triangle,
//                      < 0: hull edge, -(3t + f - 1) names the next hull edge (t, f)
// Both triangle arrays need room for 3 * (2 * node_num - 5) ints.

#include "ScatterInterp/Export.h"

// Builds the triangulation. Returns 0, 225 (fewer than three points or all collinear)
// or 8 (work stack overflow). Throws std::runtime_error("Delaunay triangulation failed")
// for coincident points and for a coordinate that is not a finite number.
SI_API int r8tris2(int node_num, double node_xy[], int& triangle_num, int triangle_node[],
                   int triangle_neighbor[]);

// Side of point U relative to the directed line V1 -> V2 shifted by dv: +1 right, 0 on, -1 left.
SI_API int lrline(double xu, double yu, double xv1, double yv1, double xv2, double yv2, double dv);

// Quadrilateral 0-1-2-3 counterclockwise: +1 when diagonal 0-2 is the Delaunay one,
// -1 when diagonal 1-3 is, 0 when the corners are cocircular.
SI_API int diaedg(double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                  double y3);

// Construction steps of r8tris2 (1-based triangle and edge numbers, sorted vertex positions).
SI_API void vbedg(double x, double y, int node_num, double node_xy[], int triangle_num,
                  int triangle_node[], int triangle_neighbor[], int& ltri, int& ledg, int& rtri,
                  int& redg);
SI_API int swapec(int i, int& top, int& btri, int& bedg, int node_num, double node_xy[],
                  int triangle_num, int triangle_node[], int triangle_neighbor[], int stack[]);

// Walks to the triangle containing p; triangle_index is 0-based. edge is 0 inside, or -1, -2, -3
// for a point outside the hull beyond that edge of the reported hull triangle.
// Throws std::runtime_error when the walk cycles, meets values that are not numbers, or a
// triangle names a node outside 0..node_num-1 or a neighbour beyond triangle_num.
SI_API void triangulation_search_delaunay(int node_num, double node_xy[], int triangle_order,
                                          int triangle_num, int triangle_node[],
                                          int triangle_neighbor[], double p[],
                                          int& triangle_index, double& alpha, double& beta,
                                          double& gamma, int& edge, int& step_num);

// Piecewise-linear interpolant of zd at the ni points xyi; returns new double[ni] (caller frees).
SI_API double* pwl_interp_2d_scattered_value(int nd, double xyd[], double zd[], int t_num,
                                             int t[], int t_neighbor[], int ni, double xyi[]);

// Prints the points, triangles, neighbours and hull segments of an r8tris2 result.
SI_API void triangulation_order3_print(int node_num, int triangle_num, double node_xy[],
                                       int triangle_node[], int triangle_neighbor[]);
