// Prints of dense and row-pointer matrices, packed triangles, sign plots and paired tables.
#include "ScatterInterp/Matrix.h"
#include "ScatterInterp/Numerics.h"

#include <iomanip>
#include <iostream>
#include <string>

namespace {

template <typename Entry>
void pagePrint(int m, int n, const Entry& entry, int ilo, int jlo, int ihi, int jhi,
               const std::string& title)
{
    std::cout << "\n" << title << "\n";
    // The title is already out, so an empty matrix still leaves a heading followed by (None).
    if (m < 1 || n < 1) {
        std::cout << "\n  (None)\n";
        return;
    }
    const int i2lo = ilo < 1 ? 1 : ilo;
    const int i2hi = m < ihi ? m : ihi;
    const int jfirst = jlo < 1 ? 1 : jlo;
    const int jlast = n < jhi ? n : jhi;
    for (int j2lo = jfirst; j2lo <= jlast; j2lo += 5) {
        const int j2hi = jlast < j2lo + 4 ? jlast : j2lo + 4;
        std::cout << "\n  Col:    ";
        for (int j = j2lo; j <= j2hi; ++j) {
            // Seven characters of number and seven blanks match the 12 wide value and two blanks
            // printed per entry, which keeps headings over their columns. Change both widths
            // together.
            std::cout << std::setw(7) << j - 1 << "       ";
        }
        std::cout << "\n  Row\n\n";
        for (int i = i2lo; i <= i2hi; ++i) {
            std::cout << std::setw(5) << i - 1 << ": ";
            for (int j = j2lo; j <= j2hi; ++j) {
                std::cout << std::setw(12) << entry(i - 1, j - 1) << "  ";
            }
            std::cout << "\n";
        }
    }
}

} // namespace

void r8mat_print(int m, int n, double a[], std::string title)
{
    r8mat_print_some(m, n, a, 1, 1, m, n, title);
}

void r8mat_print_some(int m, int n, double a[], int ilo, int jlo, int ihi, int jhi,
                      std::string title)
{
    // The matrix is one column-major block with m entries per column. Widening j first keeps the
    // product from overflowing int.
    pagePrint(m, n, [a, m](int i, int j) { return a[i + static_cast<long long>(j) * m]; }, ilo,
              jlo, ihi, jhi, title);
}

void r8rmat_print(int m, int n, double** a, std::string title)
{
    r8rmat_print_some(m, n, a, 1, 1, m, n, title);
}

void r8rmat_print_some(int m, int n, double** a, int ilo, int jlo, int ihi, int jhi,
                       std::string title)
{
    // Here a holds row pointers, so an entry is reached through its row and needs no stride.
    pagePrint(m, n, [a](int i, int j) { return a[i][j]; }, ilo, jlo, ihi, jhi, title);
}

void r8mat_transpose_print(int m, int n, double a[], std::string title)
{
    r8mat_transpose_print_some(m, n, a, 1, 1, m, n, title);
}

// Same clipping and 0-based labels as pagePrint with the roles exchanged: up to five matrix rows
// run across the page and the selected columns run down it.
void r8mat_transpose_print_some(int m, int n, double a[], int ilo, int jlo, int ihi, int jhi,
                                std::string title)
{
    std::cout << "\n" << title << "\n";
    if (m < 1 || n < 1) {
        std::cout << "\n  (None)\n";
        return;
    }
    const int ilast = m < ihi ? m : ihi;
    const int j2lo = jlo < 1 ? 1 : jlo;
    const int j2hi = n < jhi ? n : jhi;
    for (int i2lo = ilo < 1 ? 1 : ilo; i2lo <= ilast; i2lo += 5) {
        const int i2hi = ilast < i2lo + 4 ? ilast : i2lo + 4;
        std::cout << "\n  Row: ";
        for (int i = i2lo; i <= i2hi; ++i) {
            std::cout << std::setw(7) << i - 1 << "       ";
        }
        std::cout << "\n  Col\n\n";
        for (int j = j2lo; j <= j2hi; ++j) {
            std::cout << std::setw(5) << j - 1 << ":";
            for (int i = i2lo; i <= i2hi; ++i) {
                std::cout << std::setw(14) << a[(i - 1) + static_cast<long long>(j - 1) * m];
            }
            std::cout << "\n";
        }
    }
}

// Prints a lower triangle with its diagonal, packed by columns with no room for the entries above
// it. Labels are 1-based here, unlike the full matrix prints. For m = 4, entry (1,1) is at index
// 0, (4,1) at 3, (2,2) at 4 and (4,4) at 9.
void r8mat_l_print(int m, int n, double a[], std::string title)
{
    std::cout << "\n" << title << "\n";
    const int s = m < n ? m : n;
    // Number of packed values, so that the scans below stop at the end of the stored triangle. m =
    // 4 and n = 2 give 2 * 2 + 3 = 7, and m = n = 4 gives 10.
    const int size = n < m ? n * (m - n) + n * (n + 1) / 2 : m * (m + 1) / 2;
    // Entry (i, j), i >= j, 1-based, in the packed columns.
    auto entry = [a, m](int i, int j) {
        return a[static_cast<long long>(j - 1) * m + i - static_cast<long long>(j) * (j - 1) / 2 - 1];
    };
    enum Layout { Integer, Decimal, Wide };
    // One layout is chosen for the whole triangle, so all its pages line up. Integer fits ten
    // columns of width 6 on a page; the other two fit five of width 14 and differ only in headings
    // and row labels.
    const Layout layout = r8vec_is_integer(size, a) ? Integer
                          : r8vec_amax(size, a) < 1000000.0 ? Decimal
                                                             : Wide;
    const int step = layout == Integer ? 10 : 5;
    for (int j0 = 1; j0 <= s; j0 += step) {
        const int jlast = s < j0 + step - 1 ? s : j0 + step - 1;
        if (layout == Integer) {
            std::cout << "\n  Col   ";
            for (int j = j0; j <= jlast; ++j) std::cout << std::setw(6) << j;
            std::cout << "\n  Row  \n";
        } else if (layout == Decimal) {
            std::cout << "\n  Col ";
            for (int j = j0; j <= jlast; ++j) std::cout << std::setw(14) << j;
            std::cout << "\n  Row  \n";
        } else {
            std::cout << "\n  Col ";
            for (int j = j0; j <= jlast; ++j) std::cout << std::setw(7) << j << "       ";
            std::cout << "\n  Row \n";
        }
        // Rows above j0 have no stored entry in this block of columns, so the page starts at its
        // first diagonal entry.
        for (int i = j0; i <= m; ++i) {
            if (layout == Wide) {
                std::cout << std::setw(6) << i;
            } else {
                std::cout << "  " << std::setw(6) << i;
            }
            const int jhi = jlast < i ? jlast : i;
            for (int j = j0; j <= jhi; ++j) {
                std::cout << std::setw(layout == Integer ? 6 : 14) << entry(i, j);
            }
            std::cout << "\n";
        }
    }
}

// Prints a strictly lower triangle packed by columns. The diagonal is not stored, so column j
// holds m - j values and no column past m - 1 has any. For m = 4, entry (2,1) is at index 0, (3,2)
// at 3 and (4,3) at 5.
void r8slmat_print(int m, int n, double a[], std::string title)
{
    std::cout << "\n" << title << "\n";
    const int s = n < m - 1 ? n : m - 1;
    auto entry = [a, m](int i, int j) {
        return a[static_cast<long long>(j - 1) * m + i - static_cast<long long>(j) * (j + 1) / 2 - 1];
    };
    for (int j0 = 1; j0 <= s; j0 += 5) {
        const int jlast = s < j0 + 4 ? s : j0 + 4;
        std::cout << "\n  Col   ";
        for (int j = j0; j <= jlast; ++j) std::cout << std::setw(7) << j << "       ";
        std::cout << "\n  Row\n";
        for (int i = j0 + 1; i <= m; ++i) {
            std::cout << std::setw(5) << i << ":";
            int jhi = jlast < i - 1 ? jlast : i - 1;
            jhi = s < jhi ? s : jhi;
            for (int j = j0; j <= jhi; ++j) {
                std::cout << " " << std::setw(12) << entry(i, j);
            }
            std::cout << "\n";
        }
    }
}

// Negative zero compares equal to 0.0 and gives '0'. A NaN fails both tests and comes out as '+'.
char r8mat_plot_symbol(double r)
{
    if (r < 0.0) {
        return '-';
    }
    if (r == 0.0) {
        return '0';
    }
    return '+';
}

void r8mat_plot(int m, int n, double a[], std::string title)
{
    std::cout << "\n" << title << "\n";
    for (int j0 = 1; j0 <= n; j0 += 70) {
        const int jlast = n < j0 + 69 ? n : j0 + 69;
        std::cout << "\n          ";
        for (int j = j0; j <= jlast; ++j) {
            // Each entry takes one character, so the heading shows just the last digit of the
            // 1-based column number: column 70 prints as 0.
            std::cout << j % 10;
        }
        std::cout << "\n\n";
        for (int i = 1; i <= m; ++i) {
            std::cout << std::setw(6) << i << "    ";
            for (int j = j0; j <= jlast; ++j) {
                std::cout << r8mat_plot_symbol(a[(i - 1) + static_cast<long long>(j - 1) * m]);
            }
            std::cout << "\n";
        }
    }
}

void r8r8_print(double a1, double a2, std::string title)
{
    std::cout << "  " << title << " : " << "  ( " << std::setw(12) << a1 << ", " << std::setw(12)
              << a2 << " )\n";
}

namespace {

void pairLine(int i, const double a1[], const double a2[], const char* end)
{
    std::cout << std::setw(6) << i << ": " << std::setw(14) << a1[i] << "  " << std::setw(14)
              << a2[i] << end;
}

} // namespace

void r8vec2_print(int n, double a1[], double a2[], std::string title)
{
    std::cout << "\n" << title << "\n\n";
    for (int i = 0; i < n; ++i) {
        pairLine(i, a1, a2, "\n");
    }
}

// Prints at most max_print lines after the title, and nothing at all, not even the title, when
// max_print or n is below 1. With n = 20, max_print = 5 gives rows 0, 1 and 2, a dotted line and
// row 19.
void r8vec2_print_some(int n, double x1[], double x2[], int max_print, std::string title)
{
    if (max_print < 1 || n < 1) {
        return;
    }
    std::cout << "\n" << title << "\n\n";
    if (n <= max_print) {
        for (int i = 0; i < n; ++i) {
            pairLine(i, x1, x2, "\n");
        }
    } else if (3 <= max_print) {
        for (int i = 0; i <= max_print - 3; ++i) {
            pairLine(i, x1, x2, "\n");
        }
        std::cout << "......  ..............  ..............\n";
        pairLine(n - 1, x1, x2, "\n");
    } else {
        // With one or two lines there is no room for dots and a last row, so the final line
        // carries the note instead. max_print = 2 prints row 0, then row 1 with the note.
        for (int i = 0; i <= max_print - 2; ++i) {
            pairLine(i, x1, x2, "\n");
        }
        pairLine(max_print - 1, x1, x2, "...more entries...\n");
    }
}

void r8vec3_print(int n, double a1[], double a2[], double a3[], std::string title)
{
    std::cout << "\n" << title << "\n\n";
    for (int i = 0; i < n; ++i) {
        std::cout << std::setw(4) << i << ": " << std::setw(10) << a1[i] << "  " << std::setw(10)
                  << a2[i] << "  " << std::setw(10) << a3[i] << "\n";
    }
}
