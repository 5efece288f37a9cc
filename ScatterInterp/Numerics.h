/*
 * Declares a flat set of free functions over raw pointers and scalars, with no types and no state
 * of its own. Array lengths travel as separate int arguments, so a wrong count cannot be detected
 * from the pointer. Results come back in three ways: as a return value, through a reference or
 * pointer argument, or in an array the caller supplies. Whatever must survive between calls, such
 * as a random seed, a table position or the size of a growing list, is held in the caller's
 * variables and passed in again.
 */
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
// The seed is a non-const reference, so a literal or a temporary does not compile here. The seed
// needs a named int that outlives the whole sequence of draws.
SI_API int i4_uniform_ab(int a, int b, int& seed);
// The value to map comes third, after both integer limits and before the real ones. A real number
// passed in one of the first three places is truncated without an error, so 2.7 arrives as 2.
SI_API double i4int_to_r8int(int imin, int imax, int i, double rmin, double rmax);

// ---- integer vectors and matrix prints ----
SI_API void i4vec_copy(int n, int a1[], int a2[]);
// Array parameters throughout are pointers to non-const data, even for arguments that look like
// plain input. Const arrays cannot be passed directly, and the type gives no promise that an
// argument is left unchanged.
SI_API void i4vec_zeros(int n, int a[]);
// The returned pointer is the only handle to the block. Release it with delete[], not delete or
// free, or hold it in a std::unique_ptr<int[]>, which also frees it if a later call throws.
SI_API int* i4vec_zeros_new(int n);
SI_API int* i4vec_indicator0_new(int n);
SI_API int* i4vec_indicator1_new(int n);
SI_API int i4vec_min(int n, int a[]);
SI_API void i4vec_heap_d(int n, int a[]);
SI_API void i4vec_sort_heap_a(int n, int a[]);
// The int result is separate from n, which is passed by value and therefore keeps its old value in
// the caller. Use the returned number afterwards if it is to replace the count.
SI_API int i4vec_sorted_unique(int n, int a[]);
SI_API void i4vec_permute(int n, int p[], int a[]);
SI_API void i4vec_print(int n, int a[], std::string title);
SI_API void i4vec_transpose_print(int n, int a[], std::string title);
SI_API void i4mat_print(int m, int n, int a[], std::string title);
// Both low bounds come before both high bounds. Rows 1 to 5 and columns 2 to 4 are passed as 1, 2,
// 5, 4; the order 1, 5, 2, 4 compiles too but means something else.
SI_API void i4mat_print_some(int m, int n, int a[], int ilo, int jlo, int ihi, int jhi,
                             std::string title);
// m is also the stride of the column storage: counting from zero, row i of column j lies at i + j
// * m. With m = 3, row 1 of column 2 is entry 7, so swapping m and n addresses different entries.
SI_API void i4mat_transpose_print(int m, int n, int a[], std::string title);
SI_API void i4mat_transpose_print_some(int m, int n, int a[], int ilo, int jlo, int ihi, int jhi,
                                       std::string title);

// ---- permutations ----
SI_API bool perm0_check(int n, int p[]);
SI_API bool perm1_check(int n, int p[]);
// Gives an int where perm0_check and perm1_check give a bool, and takes the index base as an
// argument. Used directly as a condition, any nonzero result counts as true.
SI_API int perm_check2(int n, int p[], int base);
SI_API int* perm0_uniform_new(int n, int& seed);
SI_API int* perm1_uniform_new(int n, int& seed);
SI_API void perm_inverse(int n, int p[]);

// ---- point arrays ----
SI_API double r82_dist_l2(double p1[], double p2[]);
// Takes three separate coordinates, whereas r82_dist_l2 takes two arrays and no length.
SI_API double r83_norm(double x, double y, double z);
SI_API void r82_uniform_ab(double b, double c, int& seed, double r[]);
SI_API void r82_print(double a[], std::string title);
// Returns a new array rather than a single number, like the three functions after it. Passing the
// call straight into another expression loses the pointer and leaks the block.
SI_API double* r82row_max(int n, double a[]);
SI_API double* r82row_min(int n, double a[]);
SI_API double* r83row_max(int n, double a[]);
SI_API double* r83row_min(int n, double a[]);
SI_API int r82row_order_type(int n, double a[]);
// Both l and r are references, so each call needs two named int variables to receive the results.
SI_API void r82row_part_quick_a(int n, double a[], int& l, int& r);
SI_API void r83row_part_quick_a(int n, double a[], int& l, int& r);
SI_API void r82row_sort_quick_a(int n, double a[]);
SI_API void r83row_sort_quick_a(int n, double a[]);
SI_API int* r82row_sort_heap_index_a(int n, double a[]);
SI_API void r82row_permute(int n, int p[], double a[]);
SI_API void r82row_print(int n, double a[], std::string title);
SI_API void r82row_print_part(int n, double a[], int max_print, std::string title);
// Has the same parameter list as r82row_print_part, so the compiler cannot tell the two layouts
// apart. In an r82row array point 1 occupies entries 2 and 3, whatever n is.
SI_API void r82col_print_part(int n, double a[], int max_print, std::string title);
SI_API void r83row_print_part(int n, double a[], int max_print, std::string title);
SI_API void r83col_print_part(int n, double a[], int max_print, std::string title);

// ---- real scalars: constants ----
SI_API double r8_epsilon();
// The constants in this group are ordinary functions, not constexpr, so they cannot size a
// built-in array or serve as template arguments. The parentheses are required: the bare name
// denotes the function's address.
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
// Both arguments bind to double variables only. An int or float variable is rejected because a
// non-const reference cannot bind to a converted copy.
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
// Returns an int, while r8_round returns a double. A value such as 3.0e9 fits a double but not a
// 32-bit int, so the choice between them matters for large arguments.
SI_API int r8_nint(double x);
SI_API double r8_round(double x);
SI_API int r8_round_i4(double x);
// The place count comes first here and in r8_roundx and r8_chop, but last in r8_digit and r8_diff.
// Reversed arguments still compile: r8_round2(2.6, 3) arrives as nplace = 2 and x = 3.0.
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
// Both arguments are int, so real values lose their fractional part before the function runs. A
// call with 7.5 and 2 is received as 7 and 2.
SI_API double r8_fraction(int i, int j);
SI_API double r8_sqrt_i4(int i);
// The value comes third, between the two ranges, whereas r8_to_r8_discrete takes its value first.
// Mixed int and double arguments convert silently, so a misplaced one is not reported.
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
// The ordinate comes first, the same order as std::atan2. A point with x = 2 and y = 1 is passed
// as (1, 2).
SI_API double r8_atan(double y, double x);
SI_API double r8_cas(double x);
SI_API double r8_cot(double angle);
SI_API double r8_csc(double theta);
SI_API double r8_sech(double x);
SI_API double r8_haversine(double a);
// Angles are plain doubles whatever their unit, so nothing stops a radian value from reaching a
// parameter named degrees.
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
// mults is a reference and needs a real int variable, so this is not a drop-in replacement for
// r8_power.
SI_API double r8_power_fast(double r, int p, int& mults);
SI_API double r8_softplus(double x);
// The evaluation point comes last, after the three shape parameters. All four are doubles, so a
// changed order compiles.
SI_API double r8_sigmoid(double height, double midpoint, double slope, double x);
SI_API void r8_sincos_sum(double a, double b, double& d, double& e, double& f);

// ---- real scalars: random values (Park-Miller seed, advanced by reference) ----
SI_API double r8_uniform_01(int& seed);
// Draw at most once from a given seed in an expression. C++ leaves the order of evaluation of
// function arguments unspecified, so two draws in one argument list may swap values between
// compilers. Threads sharing one seed variable race on it. A Park-Miller generator multiplies its
// state, so 0 maps to 0 and cannot start a sequence.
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
// The output array c comes from the caller and its length is not passed, so it must already have
// room for both inputs. With n1 = 3 and n2 = 4 that is 7 entries.
SI_API void r8vec_concatenate(int n1, double a[], int n2, double b[], double c[]);
SI_API double* r8vec_concatenate_new(int n1, double a[], int n2, double b[]);
// Takes the addresses of both the count and the array pointer, so the call can repoint the
// caller's array. Treat every other copy of the old pointer as stale afterwards and go on with the
// updated variable.
SI_API void r8vec_append(int* n, double** a, double value);
SI_API double* r8vec_append_new(int n, double a[], double value);
// In contrast to r8vec_append, n and a are passed by value, so the call can neither replace the
// caller's block nor change its count. With n = 4, a fifth slot must exist beforehand and the
// caller updates n itself.
SI_API void r8vec_insert(int n, double a[], int pos, double value);
SI_API void r8vec_swap(int n, double a1[], double a2[]);

// ---- real vectors: element-wise arithmetic ----
SI_API void r8vec_add(int n, double a1[], double a2[]);
// The factor comes first here but last in r8vec_divide. Swapping it with n compiles: a call with
// 3, 2.5 and a scales by 3.0 over a length of 2.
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
// The shift precedes n here and in r8vec_shift_circular, while r8vec_rotate takes its amount last.
// Both are ints, so a reversed pair is not diagnosed.
SI_API void r8vec_shift(int shift, int n, double x[]);
SI_API void r8vec_shift_circular(int shift, int n, double x[]);
SI_API void r8vec_permute_cyclic(int n, int k, double a[]);
SI_API void r8vec_permute(int n, int p[], double a[]);
SI_API void r8vec_permute_uniform(int n, double a[], int& seed);
// am is supplied by the caller and must hold m copies of each of the n entries. With n = 3 and m =
// 2 that is 6; r8vec_stutter_new allocates instead.
SI_API void r8vec_stutter(int n, double a[], int m, double am[]);
SI_API double* r8vec_stutter_new(int n, double a[], int m);

// ---- real vectors: lexicographic comparison ----
SI_API bool r8vec_eq(int n, double a1[], double a2[]);
SI_API bool r8vec_lt(int n, double a1[], double a2[]);
SI_API bool r8vec_gt(int n, double a1[], double a2[]);
// An int result, unlike the bool of the three functions above, so it does not replace r8vec_eq in
// a condition: any nonzero value counts as true.
SI_API int r8vec_compare(int n, double a[], double b[]);

// ---- real vectors: sums, products, norms ----
SI_API double r8vec_sum(int n, double a[]);
SI_API double r8vec_asum(int n, double a[]);
SI_API double r8vec_product(int n, double a[]);
SI_API double r8vec_dot_product(int n, double a1[], double a2[]);
// The real vector must come first. Unlike scalars, int and double arrays do not convert to each
// other, so swapping them is a compile error.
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
// The 3-D products return a new array to release, whereas the 2-D ones return a plain double.
// Nesting calls needs a named pointer for each intermediate result.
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

// ---- special functions and tabulated function values ----
SI_API double r8_gamma(double x);
SI_API double r8_gamma_log(double x);
SI_API double r8_factorial(int n);
// Factorials are returned as double because int runs out early: 13! is 6227020800, beyond the
// 32-bit limit of 2147483647. Do not store the result in an int.
SI_API double r8_factorial2(int n);
SI_API double r8_factorial_stirling(int n);
SI_API double r8_choose(int n, int k);
SI_API double r8_fall(double x, int n);
SI_API double r8_rise(double x, int n);
SI_API double r8_agm(double a, double b);
SI_API double* legendre_zeros(int n);
SI_API void gamma_values(int& n_data, double& x, double& fx);
// n_data is a reference, so the position in the table lives in the caller's variable. Each loop
// over a table needs its own variable, and the other arguments are overwritten with the current
// row.
SI_API void gamma_log_values(int& n_data, double& x, double& fx);
SI_API void r8_factorial_values(int& n_data, int& n, double& fn);
SI_API void r8_factorial2_values(int& n_data, int& n, double& fn);
SI_API void r8_fall_values(int& n_data, double& x, int& n, double& f);
SI_API void r8_rise_values(int& n_data, double& x, int& n, double& f);

// ---- real vectors: sorting, heaps and order ----
SI_API void r8vec_sort_bubble_a(int n, double a[]);
SI_API void r8vec_sort_bubble_d(int n, double a[]);
SI_API void r8vec_sort_insert_a(int n, double a[]);
SI_API int* r8vec_sort_insert_index_a(int n, double a[]);
SI_API void r8vec_sort_shell_a(int n, double a[]);
SI_API void r8vec_heap_a(int n, double a[]);
SI_API void r8vec_heap_d(int n, double a[]);
SI_API void r8vec_sort_heap_a(int n, double a[]);
SI_API void r8vec_sort_heap_d(int n, double a[]);
SI_API void r8vec_sort_heap_index_a(int n, double a[], int indx[]);
// Allocates the index array itself; r8vec_sort_heap_index_a fills one that the caller provides
// with n entries.
SI_API int* r8vec_sort_heap_index_a_new(int n, double a[]);
SI_API void r8vec_sort_heap_index_d(int n, double a[], int indx[]);
SI_API int* r8vec_sort_heap_index_d_new(int n, double a[]);
SI_API int* r8vec_sort_heap_mask_a(int n, double a[], int mask_num, int mask[]);
SI_API void r8vec_sort_quick_a(int n, double a[]);
SI_API void r8vec_part_quick_a(int n, double a[], int& l, int& r);
SI_API int r8vec_order_type(int n, double a[]);
SI_API void r8vec_indexed_heap_d(int n, double a[], int indx[]);
// n is a reference here and in r8vec_indexed_heap_d_extract, because the heap size changes with
// the call. Pass the variable that tracks the heap, and leave room in indx for one more entry
// before inserting.
SI_API void r8vec_indexed_heap_d_insert(int& n, double a[], int indx[], int indx_insert);
SI_API int r8vec_indexed_heap_d_extract(int& n, double a[], int indx[]);
SI_API int r8vec_indexed_heap_d_max(int n, double a[], int indx[]);

// ---- real vectors: searching, brackets, sorted sets and sort indices ----
SI_API void r8vec_bracket(int n, double x[], double xval, int& left, int& right);
SI_API void r8vec_bracket2(int n, double x[], double xval, int start, int& left, int& right);
// left is a reference and so can carry a value in as well as out. Initialise it before the first
// call and keep the same variable for later ones.
SI_API void r8vec_bracket3(int n, double t[], double tval, int& left);
SI_API void r8vec_bracket4(int nt, double t[], int ns, double s[], int left[]);
SI_API int r8vec_bracket5(int nd, double xd[], double xi);
SI_API int* r8vec_bracket6(int nd, double xd[], int ni, double xi[]);
SI_API int r8vec_search_binary_a(int n, double a[], double aval);
SI_API int r8vec_sorted_nearest(int n, double a[], double value);
SI_API void r8vec_sorted_range(int n, double r[], double r_lo, double r_hi, int& i_lo, int& i_hi);
SI_API void r8vec_sorted_split(int n, double a[], double split, int& i_lt, int& i_gt);
SI_API int r8vec_split(int n, double a[], double split);
SI_API int* r8vec_first_index(int n, double a[], double tol);
SI_API int r8vec_unique_count(int n, double a[], double tol);
SI_API int* r8vec_unique_index(int n, double a[], double tol);
SI_API double* r8vec_sorted_unique(int n, double a[], double tol, int& unique_num);
SI_API int r8vec_sorted_unique_count(int n, double a[], double tol);
SI_API void r8vec_sorted_unique_hist(int n, double a[], double tol, int maxuniq, int& unique_num,
                                     double auniq[], int acount[]);
// x_unique_num is an input, so count first with r8vec_unique_count, size undx from the answer,
// then call this with the same tol. For 1, 1.05 and 3, a tolerance of 0.1 gives 2 distinct values
// and 0 gives 3, so a different tol would not match the array.
SI_API void r8vec_undex(int x_num, double x_val[], int x_unique_num, double tol, int undx[],
                        int xdnu[]);
SI_API void r8vec_sorted_undex(int x_num, double x_val[], int x_unique_num, double tol,
                               int undx[], int xdnu[]);
SI_API double* r8vec_sorted_merge_a(int na, double a[], int nb, double b[], int& nc);
SI_API void r8vec_index_search(int n, double x[], int indx[], double xval, int& less, int& equal,
                               int& more);
// n is updated through its reference, and x and indx stay in place. Both need spare capacity for
// one more entry before the call.
SI_API void r8vec_index_insert(int& n, double x[], int indx[], double xval);
SI_API void r8vec_index_insert_unique(int& n, double x[], int indx[], double xval);
// The new size goes to n2 and the new arrays to x2 and indx2, while n itself is passed by value.
// Continue with the second set after the call, not with the first.
SI_API void r8vec_index_delete_one(int n, double x[], int indx[], double xval, int& n2,
                                   double x2[], int indx2[]);
SI_API void r8vec_index_delete_all(int n, double x[], int indx[], double xval, int& n2,
                                   double x2[], int indx2[]);
SI_API void r8vec_index_delete_dupes(int n, double x[], int indx[], int& n2, double x2[],
                                     int indx2[]);
SI_API void r8vec_index_sort_unique(int n, double x[], int& n2, double y[], int indy[]);
SI_API void r8vec_index_order(int n, double x[], int indx[]);
SI_API void r8vec_index_sorted_range(int n, double r[], int indx[], double r_lo, double r_hi,
                                     int& i_lo, int& i_hi);

// ---- real vectors: statistics, rescaling and filters ----
SI_API double r8vec_mean(int n, double a[]);
SI_API double r8vec_mean_geometric(int n, double a[]);
SI_API double* r8vec_mean_running(int n, double a[]);
SI_API double r8vec_median(int n, double a[]);
SI_API double r8vec_frac(int n, double a[], int k);
SI_API double r8vec_variance(int n, double a[]);
SI_API double r8vec_variance_sample(int n, double a[]);
SI_API double r8vec_std(int n, double a[]);
SI_API double r8vec_std_sample(int n, double a[]);
SI_API double r8vec_variance_circular(int n, double a[]);
SI_API double r8vec_covariance(int n, double x[], double y[]);
SI_API double r8vec_correlation(int n, double x[], double y[]);
SI_API double r8vec_rsquared(int n, double y[], double f[]);
SI_API double r8vec_rsquared_adjusted(int n, double y[], double f[], int p);
SI_API double r8vec_entropy(int n, double x[]);
// The old statistics go in by value and the new ones come out by reference. For a stream of
// samples, feed n_new, mean_new and var_new back in as the next call's first three arguments.
// r8vec_std_update has the same parameter types, so a variance passed there compiles.
SI_API void r8vec_variance_update(int n, double mean, double var, double x, int& n_new,
                                  double& mean_new, double& var_new);
SI_API void r8vec_std_update(int n, double mean, double std, double x, int& n_new,
                             double& mean_new, double& std_new);
SI_API void r8vec_range(int n, double x[], double xmin, double xmax, double y[], double* ymin,
                        double* ymax);
// amin and amax are pointers rather than references, so callers pass addresses with &.
SI_API void r8vec_range_2(int n, double a[], double* amin, double* amax);
SI_API double* r8vec_standardize(int n, double x[]);
SI_API double* r8vec_scale_01(int n, double x[]);
SI_API double* r8vec_scale_ab(int n, double x[], double a, double b);
SI_API void r8vec_mm_to_01(int n, double a[]);
SI_API double* r8vec_mm_to_cd(int n, double a[], double bmin, double bmax);
// The upper limit comes before the lower one, the reverse of r8vec_mm_to_cd. Both are doubles, so
// habit from the other function yields a call that compiles with the limits exchanged.
SI_API void r8vec_01_to_ab(int n, double a[], double amax, double amin);
SI_API int* r8vec_histogram(int n, double a[], double a_lo, double a_hi, int histo_num);
SI_API void r8vec_bin(int n, double x[], int bin_num, double bin_min, double bin_max, int bin[],
                      double bin_limit[]);
SI_API double* r8vec_smooth(int n, double x[], int s);
SI_API double* r8vec_convolution(int m, double x[], int n, double y[]);
SI_API double* r8vec_convolution_circ(int n, double x[], double y[]);
SI_API double* r8vec_dif(int n, double h);

// ---- real vectors: spacings, grids and enumerations ----
SI_API void r8vec_linspace(int n, double a, double b, double x[]);
SI_API double* r8vec_linspace_new(int n, double a, double b);
SI_API void r8vec_even(int n, double alo, double ahi, double a[]);
SI_API double* r8vec_even_new(int n, double alo, double ahi);
SI_API double* r8vec_linspace2_new(int n, double a, double b);
SI_API double* r8vec_midspace_new(int n, double a, double b);
SI_API double r8vec_even_select(int n, double xlo, double xhi, int ival);
SI_API double r8vec_even2_select(int n, double xlo, double xhi, int ival);
SI_API double* r8vec_cheby_extreme_new(int n, double a, double b);
SI_API double* r8vec_cheby1space_new(int n, double a, double b);
SI_API double* r8vec_cheby_zero_new(int n, double a, double b);
SI_API double* r8vec_cheby2space_new(int n, double a, double b);
SI_API double* r8vec_legendre_new(int n, double a, double b);
SI_API double* r8vec_expand_linear(int n, double x[], int fat);
SI_API double* r8vec_expand_linear2(int n, double x[], int before, int fat, int after);
SI_API void r8vec_even2(int maxval, int nfill[], int nold, double xold[], int& nval,
                        double xval[]);
SI_API void r8vec_even3(int nold, int nval, double xold[], double xval[]);
// xmat and ymat are caller storage with one entry per grid point, nx * ny each. For nx = 3 and ny
// = 4 both need 12 entries.
SI_API void r8vec_mesh_2d(int nx, int ny, double xvec[], double yvec[], double xmat[],
                          double ymat[]);
// Each call contributes one factor, selected by factor_index, so the caller loops over the factors
// and passes the same x every time. point_num is the product of the factor orders: orders 2 and 3
// give 6 points, and x holds factor_num * point_num = 12 entries.
SI_API void r8vec_direct_product(int factor_index, int factor_order, double factor_value[],
                                 int factor_num, int point_num, double x[]);
SI_API void r8vec_direct_product2(int factor_index, int factor_order, double factor_value[],
                                  int factor_num, int point_num, double w[]);
SI_API bool r8vec_mirror_next(int n, double a[]);
// Reports completion through done, while r8vec_mirror_next uses its return value. The loop
// conditions for the two are therefore written differently.
SI_API void r8vec_mirror_ab_next(int m, double a[], double b[], double x[], bool& done);

// ---- real vectors: random vectors, printing and writing ----
SI_API void r8vec_uniform_01(int n, int& seed, double r[]);
SI_API double* r8vec_uniform_01_new(int n, int& seed);
SI_API void r8vec_uniform_ab(int n, double a, double b, int& seed, double r[]);
SI_API double* r8vec_uniform_ab_new(int n, double a, double b, int& seed);
// Here a and b are arrays, not the single limits of r8vec_uniform_ab, and each needs n entries.
SI_API void r8vec_uniform_abvec(int n, double a[], double b[], int& seed, double r[]);
SI_API double* r8vec_uniform_abvec_new(int n, double a[], double b[], int& seed);
SI_API void r8vec_normal_01(int n, int& seed, double x[]);
SI_API double* r8vec_normal_01_new(int n, int& seed);
SI_API double* r8vec_normal_ab_new(int n, double b, double c, int& seed);
SI_API double* r8vec_uniform_unit_new(int m, int& seed);
SI_API void r8vec_print(int n, double a[], std::string title);
SI_API void r8vec_print_16(int n, double a[], std::string title);
// Selects by two index bounds, whereas r82row_print_part and r8vec_print_some take a maximum
// count.
SI_API void r8vec_print_part(int n, double a[], int i_lo, int i_hi, std::string title);
SI_API void r8vec_print_some(int n, double a[], int max_print, std::string title);
SI_API void r8vec_transpose_print(int n, double a[], std::string title);
SI_API void r8vec_mask_print(int n, double a[], int mask_num, int mask[], std::string title);
// The string names the output file, not a heading. The parameter types match those of r8vec_print,
// so a title passed here by mistake compiles and is taken as a file name.
SI_API void r8vec_write(int n, double r[], std::string output_filename);
