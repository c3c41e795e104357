// The type tests (is_real and its sisters, is_nan, is_infinity, typeof) and the
// conversions real, bool, int64 and ptr.
#pragma once

// Registers is_bool, is_real, is_string, is_array, is_undefined, is_int32, is_int64,
// is_ptr, is_vec3, is_vec4, is_matrix, is_nan, is_infinity, typeof, then real, bool,
// int64 and ptr.
void InitTypeFunctions();
