// JSON text <-> ds_map trees (json_encode, json_decode), used also by secure map files
// and the script-object runtime's JSON object. Nested lists and maps follow the
// nested-structure marks of the values that hold them, in both directions.
#pragma once
#include <cstdint>
#include <string>

struct RValue;
struct json_object;

// Under "DsMutex". *out (String_Free'd first when set) becomes a String_Alloc copy of the
// map's JSON text when the index names a live map; else *out is left alone.
void JSON_EncodeMap(int32_t map, char** out);
// Parses the text as it is (its first complete JSON value; text after it is not read): -1
// when it does not start with JSON. With a negative index a new map is made from the parsed
// object and its index returned; otherwise the members are added to the existing map and
// the result is -1.
int32_t JSON_DecodeToMap(const char* text, int32_t map);
// A value as JSON (a new json-c object, or null for JSON null): nested lists and maps by
// their marks, arrays flat, structs by their enumerable members. A container met again
// inside itself prints as null.
json_object* RValue_ToJSON(const RValue* value);
// The text json-c prints for a value (null prints "null") with the given JSON_C_TO_STRING_*
// flags, with one change: inside strings only the quote, backslash, slash, backspace, tab,
// LF and CR get a letter escape; the other control characters, form feed included, are
// written as \u00XX.
std::string JSON_PrintText(json_object* value, int flags);
// Undefined for null or JSON null; objects and arrays leave `out` unchanged.
void RValue_FromJSON(json_object* value, RValue* out);
// The json_decode builtin as an entry point: the map index, or -1.
int32_t JSON_DecodeText(const char* text);

// json_encode, json_decode.
void InitJsonFunctions();
// zip_unzip.
void InitZipFunctions();
// load_csv.
void InitCsvFunctions();
// A CSV file (save area, else bundle) into a new ds_grid of strings; -1 when missing.
int32_t CSV_LoadToGrid(const char* name);
