/*
 * Declares a plain-function matrix interface in which sizes travel as separate arguments and
 * storage layout is a convention the compiler can't check. Dense data is passed as bare double
 * arrays, while row-pointer and column-pointer matrices share the type double**, so callers must
 * keep track of which is which. Several routines work in stages: a factorisation fills arrays that
 * later solve, inverse or determinant calls take back. Results come back as new arrays, through
 * arrays the caller supplies, or through reference parameters.
 */
#pragma once

// Blocks, dense (column-major), column-pointer and row-pointer matrices, pairs and triples,
// and the text and sort utilities of libScatterInterp. Entry (i, j) of an m by n dense matrix
// is a[i + j * m]. Arrays returned by pointer are new[] and belong to the caller; the pointer
// structures are released with their _delete routine.

#include <string>

#include "ScatterInterp/Export.h"

// ---- blocks, column-pointer matrices, interval maps ----
SI_API double*** r8block_new(int l, int m, int n);
// Takes the same sizes as r8block_new, since the pointer levels themselves don't record how many
// rows there are to release.
SI_API void r8block_delete(int l, int m, int n, double*** a);
// Returns one flat array, not the three pointer levels of r8block_new, so it is released with
// delete[] and not with r8block_delete.
SI_API double* r8block_zeros_new(int l, int m, int n);
// lfat, mfat and nfat are the numbers of values interpolated between neighbours. With l = 3 and
// lfat = 1 that direction grows to (3 - 1) * (1 + 1) + 1 = 5, and the caller must work out the
// result's sizes this way.
SI_API double* r8block_expand_linear(int l, int m, int n, double x[], int lfat, int mfat,
                                     int nfat);
SI_API void r8block_print(int l, int m, int n, double a[], std::string title);
// One pointer per column, so an entry is a[j][i], with the column first.
SI_API double** r8cmat_new(int m, int n);
SI_API double** r8cmat_zeros_new(int m, int n);
// For column-pointer matrices only: a 3 by 2 matrix has two pointers here but three in the row
// form, so r8rmat_delete would count wrongly.
SI_API void r8cmat_delete(int m, int n, double** a);
SI_API double* r8cmat_to_r8mat_new(int m, int n, double** a);
SI_API void r8cmat_print(int m, int n, double** a, std::string title);
SI_API void r8cmat_print_some(int m, int n, double** a, int ilo, int jlo, int ihi, int jhi,
                              std::string title);
// Maps r linearly from the first interval to the second: r = 5 in 0..10 becomes 50 in 0..100.
SI_API double r8int_to_r8int(double rmin, double rmax, double r, double r2min, double r2max);
SI_API int r8int_to_i4int(double rmin, double rmax, double r, int imin, int imax);

// ---- dense matrices: storage, construction, arithmetic ----
SI_API void r8mat_zeros(int m, int n, double a[]);
SI_API double* r8mat_zeros_new(int m, int n);
SI_API void r8mat_identity(int n, double a[]);
SI_API double* r8mat_identity_new(int n);
SI_API double* r8mat_indicator_new(int m, int n);
SI_API double* r8mat_diagonal_new(int n, double diag[]);
SI_API void r8mat_copy(int m, int n, double a1[], double a2[]);
SI_API double* r8mat_copy_new(int m, int n, double a1[]);
// Writes the n values of v into row i of a. Neighbours in a row lie m apart in column-major
// storage, so this is no block copy.
SI_API void r8mat_row_copy(int m, int n, int i, double v[], double a[]);
// The border is one entry wide on each side, so a 3 by 4 table becomes 5 by 6. r8mat_border_cut
// goes the other way and needs a table that has a border to lose.
SI_API double* r8mat_border_add(int m, int n, double table[]);
SI_API double* r8mat_border_cut(int m, int n, double table[]);
SI_API double* r8mat_flip_cols_new(int m, int n, double a[]);
SI_API double* r8mat_flip_rows_new(int m, int n, double a[]);
// The result is n by m, so the entry at i + j * m moves to j + i * n; later calls must swap the
// two sizes.
SI_API double* r8mat_transpose_new(int m, int n, double a[]);
// Takes a single size because only a square matrix keeps its shape when transposed in place.
SI_API void r8mat_transpose_in_place(int n, double a[]);
// Converts data listed row by row, as one would type it, to the column-major order used by the
// other dense routines.
SI_API double* r8rows_to_r8mat(int m, int n, double r8rows[]);
// The result is m1 * m2 by n1 * n2: a 2 by 3 and a 4 by 5 matrix give 8 by 15, or 120 doubles.
SI_API double* r8mat_kronecker(int m1, int n1, double a[], int m2, int n2, double b[]);
SI_API double* r8mat_vand2(int n, double x[]);
SI_API double* r8mat_expand_linear(int m, int n, double x[], int mfat, int nfat);
SI_API double* r8mat_expand_linear2(int m, int n, double a[], int m2, int n2);
SI_API void r8mat_diag_add_scalar(int n, double a[], double s);
SI_API void r8mat_diag_add_vector(int n, double a[], double v[]);
SI_API void r8mat_diag_get_vector(int n, double a[], double v[]);
SI_API double* r8mat_diag_get_vector_new(int n, double a[]);
SI_API void r8mat_diag_set_scalar(int n, double a[], double s);
SI_API void r8mat_diag_set_vector(int n, double a[], double v[]);
SI_API void r8mat_add(int m, int n, double alpha, double a[], double beta, double b[], double c[]);
SI_API double* r8mat_add_new(int m, int n, double alpha, double a[], double beta, double b[]);
SI_API void r8mat_scale(int m, int n, double s, double a[]);
// a is n1 by n2, b is n2 by n3, and c must have room for n1 by n3. For sizes 2, 3, 4 that is 6, 12
// and 8 doubles.
SI_API void r8mat_mm(int n1, int n2, int n3, double a[], double b[], double c[]);
SI_API double* r8mat_mm_new(int n1, int n2, int n3, double a[], double b[]);
// Multiplies by the transpose of b, so b is stored n3 by n2 here, unlike in r8mat_mm_new.
SI_API double* r8mat_mmt_new(int n1, int n2, int n3, double a[], double b[]);
SI_API double* r8mat_mtm_new(int n1, int n2, int n3, double a[], double b[]);
SI_API void r8mat_mv(int m, int n, double a[], double x[], double ax[]);
SI_API double* r8mat_mv_new(int m, int n, double a[], double x[]);
// Uses the transpose, so x has m values and atx receives n, the reverse of r8mat_mv.
SI_API void r8mat_mtv(int m, int n, double a[], double x[], double atx[]);
SI_API double* r8mat_mtv_new(int m, int n, double a[], double x[]);
SI_API double r8mat_vtmv(int m, int n, double x[], double a[], double y[]);
SI_API double r8mat_product_elementwise(int m, int n, double a[], double b[]);
SI_API double* r8mat_power(int n, double a[], int npow);
SI_API void r8mat_nint(int m, int n, double a[]);
// seed is taken by reference: it has to be a variable, and passing the same one on continues the
// sequence where the previous call left it.
SI_API void r8mat_uniform_01(int m, int n, int& seed, double r[]);
SI_API double* r8mat_uniform_01_new(int m, int n, int& seed);
SI_API void r8mat_uniform_ab(int m, int n, double a, double b, int& seed, double r[]);
SI_API double* r8mat_uniform_ab_new(int m, int n, double a, double b, int& seed);
// Here a and b are arrays of m limits, one pair for each row, where r8mat_uniform_ab takes a
// single pair for the whole matrix.
SI_API void r8mat_uniform_abvec(int m, int n, double a[], double b[], int& seed, double r[]);
SI_API double* r8mat_uniform_abvec_new(int m, int n, double a[], double b[], int& seed);
SI_API double* r8mat_normal_01_new(int m, int n, int& seed);

// ---- factorisations and linear solves ----
SI_API void r8mat_fs(int n, double a[], double x[]);
SI_API double* r8mat_fs_new(int n, double a[], double b[]);
// Solves for nb right sides at once; x is n by nb, one system per column.
SI_API void r8mat_fss(int n, double a[], int nb, double x[]);
SI_API double* r8mat_fss_new(int n, double a[], int nb, double b[]);
SI_API void r8mat_minvm(int n1, int n2, double a[], double b[], double c[]);
SI_API double* r8mat_minvm_new(int n1, int n2, double a[], double b[]);
// There is no separate right-side argument: a holds the matrix followed by rhs_num further
// columns. With n = 3 and rhs_num = 1 it needs 12 doubles.
SI_API int r8mat_solve(int n, int rhs_num, double a[]);
SI_API double* r8mat_solve2(int n, double a[], double b[], int& ierror);
// The three factors go into arrays the caller provides: l and p are m by m and u is m by n, so a 3
// by 2 matrix needs 9, 9 and 6 doubles.
SI_API void r8mat_lu(int m, int n, double a[], double l[], double p[], double u[]);
SI_API double r8mat_det(int n, double a[]);
// First step of the r8plu family: it fills pivot and lu, which the calls below need together and
// from the same matrix. The row exchanges are recorded only in pivot, so lu alone doesn't describe
// a.
SI_API int r8mat_to_r8plu(int n, double a[], int pivot[], double lu[]);
SI_API void r8plu_sol(int n, int pivot[], double lu[], double b[], double x[]);
SI_API void r8plu_mul(int n, int pivot[], double lu[], double x[], double b[]);
SI_API void r8plu_to_r8mat(int n, int pivot[], double lu[], double a[]);
SI_API void r8plu_inverse(int n, int pivot[], double lu[], double a_inverse[]);
SI_API double r8plu_det(int n, int pivot[], double lu[]);
// The fixed-size routines take no n; the name sets how much is read, here 4 doubles, then 9, 16
// and 25 for the larger determinants.
SI_API double r8mat_det_2d(double a[]);
SI_API double r8mat_det_3d(double a[]);
SI_API double r8mat_det_4d(double a[]);
SI_API double r8mat_det_5d(double a[]);
SI_API double* r8mat_inverse_2d(double a[]);
SI_API double* r8mat_inverse_3d(double a[]);
SI_API double* r8mat_inverse_4d(double a[]);
// The determinant is handed back through the pointer, so it needs the address of a double.
SI_API double* r8mat_solve_2d(double a[], double b[], double* det);
SI_API double* r8mat_solve_3d(double a[], double b[], double* det);
// Gives the lower factor, which belongs with r8mat_cholesky_solve; the upper factor goes with
// r8mat_cholesky_solve_upper. Mixing them would read the wrong triangle. Look at flag before using
// the factor.
SI_API double* r8mat_cholesky_factor(int n, double a[], int& flag);
SI_API double* r8mat_cholesky_factor_upper(int n, double a[], int& flag);
SI_API void r8mat_cholesky_inverse(int n, double a[]);
SI_API double* r8mat_cholesky_solve(int n, double l[], double b[]);
SI_API double* r8mat_cholesky_solve_upper(int n, double r[], double b[]);
SI_API double* r8mat_l_solve(int n, double a[], double b[]);
// Takes the same lower-triangular a as r8mat_l_solve but solves with its transpose. One call of
// each, in that order, solves a system given its lower Cholesky factor.
SI_API double* r8mat_lt_solve(int n, double a[], double b[]);
SI_API double* r8mat_u_solve(int n, double a[], double b[]);
SI_API double* r8mat_ut_solve(int n, double a[], double b[]);
SI_API double* r8mat_l_inverse(int n, double a[]);
// The 1 marks a unit diagonal: the matrix is taken to have ones there.
SI_API double* r8mat_l1_inverse(int n, double a[]);
SI_API double* r8mat_u_inverse(int n, double a[]);
SI_API double* r8mat_u1_inverse(int n, double a[]);
// Reduces a in place, as r8mat_rref does, so pass a copy if the original is still needed.
SI_API double r8mat_ref(int m, int n, double a[]);
SI_API double r8mat_rref(int m, int n, double a[]);
// Call this first: its result is the nullspace_size that r8mat_nullspace expects, and it sets the
// number of columns of the n-row array returned there.
SI_API int r8mat_nullspace_size(int m, int n, double a[]);
SI_API double* r8mat_nullspace(int m, int n, double a[], int nullspace_size);

// ---- matrix statistics, norms and tests ----
SI_API double r8mat_max(int m, int n, double a[]);
SI_API double r8mat_min(int m, int n, double a[]);
SI_API double r8mat_amax(int m, int n, double a[]);
// One value per column, so n in all, while the _rows forms return m. A 2 by 3 matrix gives three
// and two values.
SI_API double* r8mat_max_columns(int m, int n, double a[]);
SI_API double* r8mat_min_columns(int m, int n, double a[]);
SI_API double* r8mat_max_rows(int m, int n, double a[]);
SI_API double* r8mat_min_rows(int m, int n, double a[]);
SI_API void r8mat_max_index(int m, int n, double a[], int& i_max, int& j_max);
SI_API void r8mat_min_index(int m, int n, double a[], int& i_min, int& j_min);
SI_API double r8mat_maxcol_minrow(int m, int n, double a[]);
SI_API double r8mat_maxrow_mincol(int m, int n, double a[]);
SI_API double r8mat_mincol_maxrow(int m, int n, double a[]);
SI_API double r8mat_minrow_maxcol(int m, int n, double a[]);
SI_API double r8mat_sum(int m, int n, double a[]);
SI_API double r8mat_mean(int m, int n, double a[]);
SI_API double* r8mat_sum_columns(int m, int n, double a[]);
SI_API double* r8mat_sum_rows(int m, int n, double a[]);
SI_API double* r8mat_mean_columns(int m, int n, double a[]);
SI_API double* r8mat_mean_rows(int m, int n, double a[]);
SI_API double* r8mat_variance_columns(int m, int n, double a[]);
SI_API double* r8mat_variance_rows(int m, int n, double a[]);
SI_API double* r8mat_std_columns(int m, int n, double a[]);
SI_API double* r8mat_std_rows(int m, int n, double a[]);
SI_API double* r8mat_covariance(int m, int n, double x[]);
SI_API double r8mat_trace(int n, double a[]);
SI_API double* r8mat_scale_01(int m, int n, double x[]);
SI_API double* r8mat_scale_ab(int m, int n, double x[], double a, double b);
SI_API double* r8mat_standardize(int m, int n, double x[]);
SI_API double r8mat_norm_fro(int m, int n, double a[]);
SI_API double r8mat_norm_fro_affine(int m, int n, double a1[], double a2[]);
SI_API double r8mat_diff_frobenius(int m, int n, double a[], double b[]);
// Sums all absolute values. For rows (1, -2) and (3, 4) that is 10, while r8mat_norm_l1 gives the
// largest column sum, 6, and r8mat_norm_li the largest row sum, 7.
SI_API double r8mat_norm_eis(int m, int n, double a[]);
SI_API double r8mat_norm_l1(int m, int n, double a[]);
SI_API double r8mat_norm_li(int m, int n, double a[]);
SI_API double r8mat_norm_l2(int m, int n, double a[]);
SI_API double r8mat_rms(int m, int n, double a[]);
SI_API bool r8mat_is_binary(int m, int n, double x[]);
SI_API bool r8mat_is_in_01(int m, int n, double a[]);
SI_API bool r8mat_is_integer(int m, int n, double x[]);
// Returns a measure of the deviation, not a yes or no: an exact identity gives 0, which would
// count as false in a condition. r8mat_is_symmetric returns a double in the same way.
SI_API double r8mat_is_identity(int n, double a[]);
SI_API double r8mat_is_symmetric(int m, int n, double a[]);
SI_API bool r8mat_is_significant(int m, int n, double r[], double s[]);
SI_API bool r8mat_is_insignificant(int m, int n, double r[], double s[]);
SI_API int r8mat_nonzeros(int m, int n, double a[]);

// ---- eigenvalues, orthogonal transforms, derivative matrices ----
SI_API void r8mat_symm_jacobi(int n, double a[]);
// Works from the eigenvalues x and eigenvectors q to the matrix, not the other way round.
SI_API double* r8mat_symm_eigen(int n, double x[], double q[]);
SI_API void r8mat_power_method(int n, double a[], double* r, double v[]);
// A matrix of order n has a characteristic polynomial of degree n, so n + 1 coefficients come
// back: 4 for n = 3.
SI_API double* r8mat_poly_char(int n, double a[]);
SI_API double* r8mat_house_form(int n, double v[]);
SI_API void r8mat_house_axh(int n, double a[], double v[]);
SI_API double* r8mat_house_axh_new(int n, double a[], double v[]);
SI_API double* r8mat_house_hxa(int n, double a[], double v[]);
SI_API double* r8mat_house_pre(int n, double a[], int row, int col);
SI_API double* r8mat_house_post(int n, double a[], int row, int col);
SI_API double* r8mat_givens_pre(int n, double a[], int row, int col);
SI_API double* r8mat_givens_post(int n, double a[], int row, int col);
SI_API double* r8mat_orth_uniform_new(int n, int& seed);
// fx is a plain function pointer, so a lambda that captures variables can't be passed. The result
// is m by n, one row per function value and one column per variable.
SI_API double* r8mat_jac(int m, int n, double eps, double* (*fx)(int m, int n, double x[]),
                         double x[]);
SI_API double* r8mat_hess(double (*fx)(int n, double x[]), int n, double x[]);

// ---- matrix printing ----
SI_API void r8mat_print(int m, int n, double a[], std::string title);
// Both lower bounds come before both upper ones: rows 1 to 4 of columns 2 to 3 are passed as 1, 2,
// 4, 3.
SI_API void r8mat_print_some(int m, int n, double a[], int ilo, int jlo, int ihi, int jhi,
                             std::string title);
SI_API void r8mat_transpose_print(int m, int n, double a[], std::string title);
SI_API void r8mat_transpose_print_some(int m, int n, double a[], int ilo, int jlo, int ihi,
                                       int jhi, std::string title);
SI_API void r8rmat_print(int m, int n, double** a, std::string title);
SI_API void r8rmat_print_some(int m, int n, double** a, int ilo, int jlo, int ihi, int jhi,
                              std::string title);
SI_API void r8mat_l_print(int m, int n, double a[], std::string title);
SI_API void r8slmat_print(int m, int n, double a[], std::string title);
SI_API void r8mat_plot(int m, int n, double a[], std::string title);
SI_API char r8mat_plot_symbol(double r);
SI_API void r8r8_print(double a1, double a2, std::string title);
SI_API void r8vec2_print(int n, double a1[], double a2[], std::string title);
SI_API void r8vec2_print_some(int n, double x1[], double x2[], int max_print, std::string title);
SI_API void r8vec3_print(int n, double a1[], double a2[], double a3[], std::string title);

// ---- row-pointer matrices ----
SI_API double** r8rmat_new(int m, int n);
SI_API double** r8rmat_zeros(int m, int n);
// Needs the row count the matrix was created with, since there is one pointer per row and the
// pointer array holds no size.
SI_API void r8rmat_delete(int m, int n, double** a);
SI_API double** r8rmat_copy_new(int m, int n, double** a);
SI_API double* r8rmat_to_r8mat(int m, int n, double** a);
SI_API double** r8mat_to_r8rmat(int m, int n, double a[]);
// Yields column pointers, where r8mat_to_r8rmat just above yields row pointers. Both have type
// double**, so a mix-up compiles and swaps the indices.
SI_API double** r8mat_to_r8cmat_new(int m, int n, double a[]);
SI_API double** r8pp_new(int m, int n);
SI_API void r8pp_delete(int m, int n, double** a);
SI_API double* r8rmat_fs_new(int n, double** a, double b[]);

// ---- pairs and triples ----
SI_API int r8r8_compare(double x1, double y1, double x2, double y2);
SI_API int r8r8r8_compare(double x1, double y1, double z1, double x2, double y2, double z2);
SI_API int r8vec2_compare(int n, double a1[], double a2[], int i, int j);
// Entry i of both arrays forms one pair, so the two are reordered together; sorting either alone
// would break the pairs.
SI_API void r8vec2_sort_a(int n, double a1[], double a2[]);
SI_API void r8vec2_sort_d(int n, double a1[], double a2[]);
// Returns an ordering as a new int array and leaves x and y in place, for data that other arrays
// refer to by position.
SI_API int* r8vec2_sort_heap_index_a(int n, double x[], double y[]);
// Compares neighbours, so equal pairs must already be adjacent. (1, 2), (1, 2), (3, 0) shrinks to
// two pairs, with unique_num = 2.
SI_API void r8vec2_sorted_unique(int n, double a1[], double a2[], int& unique_num);
SI_API void r8vec2_sorted_unique_index(int n, double a1[], double a2[], int& unique_num,
                                       int indx[]);
SI_API int r8vec2_sum_max_index(int n, double a[], double b[]);
SI_API void r8r8vec_index_search(int n, double x[], double y[], int indx[], double xval,
                                 double yval, int& less, int& equal, int& more);
// maxn is the room in the arrays and n the part in use. n is a reference because a new pair raises
// it by one, while a pair already present leaves it alone.
SI_API void r8r8vec_index_insert_unique(int maxn, int& n, double x[], double y[], int indx[],
                                        double xval, double yval, int& ival, int& ierror);
SI_API void r8r8r8vec_index_search(int n, double x[], double y[], double z[], int indx[],
                                   double xval, double yval, double zval, int& less, int& equal,
                                   int& more);
SI_API void r8r8r8vec_index_insert_unique(int maxn, int& n, double x[], double y[], double z[],
                                          int indx[], double xval, double yval, double zval,
                                          int& ival, int& ierror);

// ---- text and sort utilities ----
SI_API int s_len_trim(std::string s);
// Never sees the data. Start with indx = 0 and call in a loop: a positive indx asks the caller to
// exchange items i and j, a negative one to compare them and answer in isgn, and 0 means done.
// Leave indx, i and j unchanged between calls, and finish one sort before starting another, as the
// arguments don't hold the whole progress.
SI_API void sort_heap_external(int n, int& indx, int& i, int& j, int isgn);
SI_API void timestamp();
