#pragma once

// Integer, real scalar, permutation, point-array and real-vector routines of libScatterInterp.
// Vectors are n contiguous entries; matrices are stored by columns; r82row arrays hold
// point j at 2j, 2j+1. Arrays returned by pointer are new[] and belong to the caller.
// Unusable input is reported on standard error and thrown as std::runtime_error.

#include <string>

#include "ScatterInterp/Export.h"

// ---- integer scalars ----
SI_API int i4_max(int i1, int i2);
SI_API int i4_min(int i1, int i2);
SI_API int i4_sign(int i);
SI_API int i4_log_10(int i);
SI_API int i4_modp(int i, int j);
SI_API int i4_wrap(int ival, int ilo, int ihi);
SI_API int i4_power(int i, int j);
SI_API int i4_uniform_ab(int a, int b, int& seed);
SI_API double i4int_to_r8int(int imin, int imax, int i, double rmin, double rmax);

// ---- integer vectors and matrix prints ----
SI_API void i4vec_copy(int n, int a1[], int a2[]);
SI_API void i4vec_zeros(int n, int a[]);
SI_API int* i4vec_zeros_new(int n);
SI_API int* i4vec_indicator0_new(int n);
SI_API int* i4vec_indicator1_new(int n);
SI_API int i4vec_min(int n, int a[]);
SI_API void i4vec_heap_d(int n, int a[]);
SI_API void i4vec_sort_heap_a(int n, int a[]);
SI_API int i4vec_sorted_unique(int n, int a[]);
SI_API void i4vec_permute(int n, int p[], int a[]);
SI_API void i4vec_print(int n, int a[], std::string title);
SI_API void i4vec_transpose_print(int n, int a[], std::string title);
SI_API void i4mat_print(int m, int n, int a[], std::string title);
SI_API void i4mat_print_some(int m, int n, int a[], int ilo, int jlo, int ihi, int jhi,
                             std::string title);
SI_API void i4mat_transpose_print(int m, int n, int a[], std::string title);
SI_API void i4mat_transpose_print_some(int m, int n, int a[], int ilo, int jlo, int ihi, int jhi,
                                       std::string title);

// ---- permutations ----
SI_API bool perm0_check(int n, int p[]);
SI_API bool perm1_check(int n, int p[]);
SI_API int perm_check2(int n, int p[], int base);
SI_API int* perm0_uniform_new(int n, int& seed);
SI_API int* perm1_uniform_new(int n, int& seed);
SI_API void perm_inverse(int n, int p[]);

// ---- point arrays ----
SI_API double r82_dist_l2(double p1[], double p2[]);
SI_API double r83_norm(double x, double y, double z);
SI_API void r82_uniform_ab(double b, double c, int& seed, double r[]);
SI_API void r82_print(double a[], std::string title);
SI_API double* r82row_max(int n, double a[]);
SI_API double* r82row_min(int n, double a[]);
SI_API double* r83row_max(int n, double a[]);
SI_API double* r83row_min(int n, double a[]);
SI_API int r82row_order_type(int n, double a[]);
SI_API void r82row_part_quick_a(int n, double a[], int& l, int& r);
SI_API void r83row_part_quick_a(int n, double a[], int& l, int& r);
SI_API void r82row_sort_quick_a(int n, double a[]);
SI_API void r83row_sort_quick_a(int n, double a[]);
SI_API int* r82row_sort_heap_index_a(int n, double a[]);
SI_API void r82row_permute(int n, int p[], double a[]);
SI_API void r82row_print(int n, double a[], std::string title);
SI_API void r82row_print_part(int n, double a[], int max_print, std::string title);
SI_API void r82col_print_part(int n, double a[], int max_print, std::string title);
SI_API void r83row_print_part(int n, double a[], int max_print, std::string title);
SI_API void r83col_print_part(int n, double a[], int max_print, std::string title);

// ---- real scalars: constants ----
SI_API double r8_epsilon();
SI_API double r8_epsilon_compute();
SI_API double r8_big();
SI_API double r8_huge();
SI_API double r8_tiny();
SI_API double r8_pi();
SI_API double r8_pi_sqrt();
SI_API double r8_e();

// ---- real scalars: arithmetic, comparison, sign ----
SI_API double r8_add(double x, double y);
SI_API double r8_sum(double x, double y);
SI_API double r8_square(double x);
SI_API double r8_abs(double x);
SI_API double r8_relu(double x);
SI_API double r8_max(double x, double y);
SI_API double r8_min(double x, double y);
SI_API double r8_sign(double x);
SI_API double r8_sign3(double x);
SI_API char r8_sign_char(double x);
SI_API double r8_sign2(double x, double y);
SI_API bool r8_sign_match(double r1, double r2);
SI_API bool r8_sign_match_strict(double r1, double r2);
SI_API bool r8_sign_opposite(double r1, double r2);
SI_API bool r8_sign_opposite_strict(double r1, double r2);
SI_API double r8_mop(int i);
SI_API void r8_swap(double& x, double& y);
SI_API void r8_swap3(double& x, double& y, double& z);
SI_API void r8_unswap3(double& x, double& y, double& z);
SI_API bool r8_is_in_01(double x);
SI_API bool r8_is_inf(double x);
SI_API bool r8_is_nan(double x);
SI_API bool r8_is_integer(double x);
SI_API bool r8_is_insignificant(double r, double s);
SI_API double r8_heaviside(double x);

// ---- real scalars: rounding and integer parts ----
SI_API double r8_aint(double x);
SI_API double r8_floor(double x);
SI_API double r8_ceiling(double x);
SI_API double r8_fractional(double x);
SI_API int r8_nint(double x);
SI_API double r8_round(double x);
SI_API int r8_round_i4(double x);
SI_API double r8_round2(int nplace, double x);
SI_API double r8_roundb(int base, int nplace, double x);
SI_API double r8_roundx(int nplace, double x);
SI_API double r8_chop(int place, double x);
SI_API int r8_digit(double x, int idigit);
SI_API double r8_diff(double x, double y, int n);
SI_API void r8_mant(double x, int& s, double& r, int& l);
SI_API double r8_mod(double x, double y);
SI_API double r8_modp(double x, double y);
SI_API double r8_wrap(double r, double rlo, double rhi);

// ---- real scalars: conversions ----
SI_API double r8_divide_i4(int i, int j);
SI_API double r8_fraction(int i, int j);
SI_API double r8_sqrt_i4(int i);
SI_API int r8_to_i4(double xmin, double xmax, double x, int ixmin, int ixmax);
SI_API double r8_to_r8_discrete(double r, double rmin, double rmax, int nr);
SI_API void r8_to_dhms(double r, int& d, int& h, int& m, int& s);
SI_API double r8_reverse_bytes(double x);
SI_API double r8_walsh_1d(double x, int digit);
SI_API void r8_print(double r, std::string title);

// ---- real scalars: angles, logarithms, elementary functions ----
SI_API double r8_acos(double c);
SI_API double r8_asin(double s);
SI_API double r8_acosh(double x);
SI_API double r8_asinh(double x);
SI_API double r8_atanh(double x);
SI_API double r8_atan(double y, double x);
SI_API double r8_cas(double x);
SI_API double r8_cot(double angle);
SI_API double r8_csc(double theta);
SI_API double r8_sech(double x);
SI_API double r8_haversine(double a);
SI_API double r8_sind(double degrees);
SI_API double r8_cosd(double degrees);
SI_API double r8_tand(double degrees);
SI_API double r8_cotd(double degrees);
SI_API double r8_secd(double degrees);
SI_API double r8_cscd(double degrees);
SI_API double r8_degrees(double radians);
SI_API double r8_radians(double degrees);
SI_API double r8_hypot(double x, double y);
SI_API double r8_cube_root(double x);
SI_API double r8_nth_root(double x, int n);
SI_API double r8_exp(double x);
SI_API double r8_log_10(double x);
SI_API double r8_log_2(double x);
SI_API double r8_log_b(double x, double b);
SI_API double r8_power(double r, int p);
SI_API double r8_power_fast(double r, int p, int& mults);
SI_API double r8_softplus(double x);
SI_API double r8_sigmoid(double height, double midpoint, double slope, double x);
SI_API void r8_sincos_sum(double a, double b, double& d, double& e, double& f);

// ---- real scalars: random values (Park-Miller seed, advanced by reference) ----
SI_API double r8_uniform_01(int& seed);
SI_API double r8_uniform_ab(double a, double b, int& seed);
SI_API double r8_normal_01(int& seed);
SI_API double r8_normal_ab(double a, double b, int& seed);

// ---- real vectors: filling and copying ----
SI_API void r8vec_zeros(int n, double a[]);
SI_API double* r8vec_zeros_new(int n);
SI_API double* r8vec_ones_new(int n);
SI_API void r8vec_fill(int n, double value, double x[]);
SI_API double* r8vec_fill_new(int n, double value);
SI_API void r8vec_indicator0(int n, double a[]);
SI_API double* r8vec_indicator0_new(int n);
SI_API void r8vec_indicator1(int n, double a[]);
SI_API double* r8vec_indicator1_new(int n);
SI_API double* r8vec_identity_row_new(int n, int i);
SI_API void r8vec_copy(int n, double a1[], double a2[]);
SI_API double* r8vec_copy_new(int n, double a1[]);
SI_API void r8vec_concatenate(int n1, double a[], int n2, double b[], double c[]);
SI_API double* r8vec_concatenate_new(int n1, double a[], int n2, double b[]);
SI_API void r8vec_append(int* n, double** a, double value);
SI_API double* r8vec_append_new(int n, double a[], double value);
SI_API void r8vec_insert(int n, double a[], int pos, double value);
SI_API void r8vec_swap(int n, double a1[], double a2[]);

// ---- real vectors: element-wise arithmetic ----
SI_API void r8vec_add(int n, double a1[], double a2[]);
SI_API void r8vec_scale(double s, int n, double a[]);
SI_API void r8vec_divide(int n, double a[], double s);
SI_API void r8vec_nint(int n, double a[]);
SI_API double* r8vec_nint_new(int n, double a[]);
SI_API double* r8vec_fraction(int n, double x[]);
SI_API void r8vec_step(double x0, int n, double x[], double fx[]);
SI_API double* r8vec_softmax(int n, double x[]);
SI_API double* r8vec_cum_new(int n, double a[]);
SI_API double* r8vec_cum0_new(int n, double a[]);
SI_API double* r8vec_sum_running(int n, double a[]);
SI_API double* r8vec_sign3_running(int n, double a[]);
SI_API void r8vec_binary_next(int n, double bvec[]);

// ---- real vectors: rearrangements ----
SI_API void r8vec_reverse(int n, double a[]);
SI_API void r8vec_rotate(int n, double a[], int m);
SI_API void r8vec_shift(int shift, int n, double x[]);
SI_API void r8vec_shift_circular(int shift, int n, double x[]);
SI_API void r8vec_permute_cyclic(int n, int k, double a[]);
SI_API void r8vec_permute(int n, int p[], double a[]);
SI_API void r8vec_permute_uniform(int n, double a[], int& seed);
SI_API void r8vec_stutter(int n, double a[], int m, double am[]);
SI_API double* r8vec_stutter_new(int n, double a[], int m);

// ---- real vectors: lexicographic comparison ----
SI_API bool r8vec_eq(int n, double a1[], double a2[]);
SI_API bool r8vec_lt(int n, double a1[], double a2[]);
SI_API bool r8vec_gt(int n, double a1[], double a2[]);
SI_API int r8vec_compare(int n, double a[], double b[]);

// ---- real vectors: sums, products, norms ----
SI_API double r8vec_sum(int n, double a[]);
SI_API double r8vec_asum(int n, double a[]);
SI_API double r8vec_product(int n, double a[]);
SI_API double r8vec_dot_product(int n, double a1[], double a2[]);
SI_API double r8vec_i4vec_dot_product(int n, double r8vec[], int i4vec[]);
SI_API double r8vec_dot_product_affine(int n, double v0[], double v1[], double v2[]);
SI_API double r8vec_norm(int n, double a[]);
SI_API double r8vec_norm_l2(int n, double a[]);
SI_API double r8vec_normsq(int n, double a[]);
SI_API double r8vec_norm_l1(int n, double a[]);
SI_API double r8vec_norm_li(int n, double a[]);
SI_API double r8vec_norm_l0(int n, double a[]);
SI_API double r8vec_norm_lp(int n, double a[], double p);
SI_API double r8vec_norm_rms(int n, double a[]);
SI_API double r8vec_norm_affine(int n, double v0[], double v1[]);
SI_API double r8vec_diff_norm(int n, double a[], double b[]);
SI_API double r8vec_diff_norm_l2(int n, double a[], double b[]);
SI_API double r8vec_distance(int dim_num, double v1[], double v2[]);
SI_API double r8vec_normsq_affine(int n, double v0[], double v1[]);
SI_API double r8vec_diff_norm_squared(int n, double a[], double b[]);
SI_API double r8vec_diff_norm_l1(int n, double a[], double b[]);
SI_API double r8vec_diff_norm_li(int n, double a[], double b[]);

// ---- 2-D and 3-D vector products ----
SI_API double r8vec_cross_product_2d(double v1[], double v2[]);
SI_API double r8vec_cross_product_affine_2d(double v0[], double v1[], double v2[]);
SI_API double* r8vec_cross_product_3d(double v1[], double v2[]);
SI_API double* r8vec_cross_product_affine_3d(double v0[], double v1[], double v2[]);
SI_API double r8vec_scalar_triple_product(double v1[], double v2[], double v3[]);
SI_API double* r8vec_vector_triple_product(double v1[], double v2[], double v3[]);

// ---- real vectors: extremes and positions ----
SI_API double r8vec_max(int n, double a[]);
SI_API double r8vec_min(int n, double a[]);
SI_API double r8vec_amax(int n, double a[]);
SI_API double r8vec_amin(int n, double a[]);
SI_API double r8vec_min_pos(int n, double a[]);
SI_API int r8vec_max_index(int n, double a[]);
SI_API int r8vec_min_index(int n, double a[]);
SI_API int r8vec_max_abs_index(int n, double a[]);
SI_API int r8vec_amax_index(int n, double a[]);
SI_API int r8vec_amin_index(int n, double a[]);

// ---- real vectors: projection and normalisation ----
SI_API void r8vec_normalize(int n, double a[]);
SI_API void r8vec_normalize_l1(int n, double a[]);
SI_API void r8vec_polarize(int n, double a[], double p[], double a_normal[], double a_parallel[]);
SI_API double* r8vec_any_normal(int dim_num, double v1[]);
SI_API double* r8vec_house_column(int n, double a[], int k);

// ---- real vectors: tests ----
SI_API bool r8vec_is_ascending(int n, double x[]);
SI_API bool r8vec_is_ascending_strictly(int n, double x[]);
SI_API bool r8vec_is_binary(int n, double x[]);
SI_API bool r8vec_is_distinct(int n, double x[]);
SI_API bool r8vec_is_in_01(int n, double x[]);
SI_API bool r8vec_is_in_ab(int n, double x[], double a, double b);
SI_API bool r8vec_is_insignificant(int n, double r[], double s[]);
SI_API bool r8vec_is_integer(int n, double a[]);
SI_API bool r8vec_is_negative(int n, double a[]);
SI_API bool r8vec_is_nonnegative(int n, double a[]);
SI_API bool r8vec_is_nonpositive(int n, double a[]);
SI_API bool r8vec_is_positive(int n, double a[]);
SI_API bool r8vec_is_one(int n, double x[]);
SI_API bool r8vec_is_zero(int n, double x[]);
SI_API bool r8vec_is_negative_any(int n, double a[]);
SI_API bool r8vec_is_nonzero_any(int n, double a[]);
