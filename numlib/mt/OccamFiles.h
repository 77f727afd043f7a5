#pragma once
// The Occam2D file set behind MT2DRESPONSE: readers of the startup, data,
// model, mesh, static-shift and prejudice files into MT2D_STATE, and the writer
// of the response data file and the two AVG files.
//
// Layout shared by the keyword files: a label in columns 1-18 that is never
// compared, and the value field in columns 19-98 (blank-padded to 80). Counts
// and numbers on keyword lines go through KEYWORD_VALUE_INT/_REAL; the other
// numbers come in Fortran free-form (list-directed) lists, each beginning on a
// new line. Format documentation: the Occam2D user notes (Constable, Parker and
// deGroot-Hedlin; de Groot-Hedlin and Constable 1990).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "numlib/mt/MT2D_STATE.h"

namespace mt {

// Statuses of MT2DRESPONSE and its steps.
constexpr int32_t kOccamOk = 0;
constexpr int32_t kStartupOpen = -1003;        // the startup file cannot be opened
constexpr int32_t kStartupRead = -2001;        // a startup line or the parameter list cannot be read
constexpr int32_t kStartupTooManyParameters = -2003;  // more than 1800 parameter values
constexpr int32_t kDataOpen = -3001;
constexpr int32_t kDataTag = -3002;            // not "OCCAM2MTDATA_1.0" at column 19
constexpr int32_t kDataTooManySites = -3003;
constexpr int32_t kDataTooManyFrequencies = -3004;
constexpr int32_t kDataTooManyData = -3005;
constexpr int32_t kDataEnded = -3006;          // ends early, or a type code outside 1..6
constexpr int32_t kDataRead = -3007;
constexpr int32_t kDataIndexOutOfRange = -3008;  // a datum's site or frequency outside the file's sites/frequencies
constexpr int32_t kModelOpen = -4001;
constexpr int32_t kModelTag = -4002;
constexpr int32_t kModelTooManyLayers = -4003;
constexpr int32_t kModelTooManyBlocks = -4004;
constexpr int32_t kModelTooManyExceptions = -4005;
constexpr int32_t kModelMeshType = -4006;
constexpr int32_t kMeshOpen = -4007;
constexpr int32_t kMeshNotOccam = -4008;
constexpr int32_t kMeshNodeYLimit = -4009;
constexpr int32_t kMeshFixedLimit = -4010;
constexpr int32_t kMeshNodeZLimit = -4011;
constexpr int32_t kStaticsOpen = -4012;
constexpr int32_t kStaticsTag = -4013;
constexpr int32_t kPrejudiceOpen = -4014;
constexpr int32_t kPrejudiceTag = -4015;
constexpr int32_t kPrejudiceTooMany = -4016;
constexpr int32_t kPenaltyFixedBlocks = -4017;
constexpr int32_t kTwoSitesOneNode = -4018;
constexpr int32_t kNoRoomForFreeStatics = -4019;
constexpr int32_t kStaticsNotOnResistivity = -4020;
constexpr int32_t kNoRoomForConstraint = -4021;
constexpr int32_t kNoRoomForConstraints = -4022;
constexpr int32_t kConstraintType = -4023;
constexpr int32_t kModelAndNpDiffer = -4024;
constexpr int32_t kPrejudiceAndNpDiffer = -4025;
constexpr int32_t kMeshEnded = -4026;
constexpr int32_t kMeshRead = -4027;
constexpr int32_t kModelEnded = -4028;
constexpr int32_t kModelRead = -4029;
constexpr int32_t kStaticsEnded = -4030;
constexpr int32_t kStaticsRead = -4031;
constexpr int32_t kPrejudiceEnded = -4032;
constexpr int32_t kPrejudiceRead = -4033;
constexpr int32_t kTooManyStatics = -4034;      // more than 128 statics entries
constexpr int32_t kLayoutOutsideMesh = -4035;   // layout past the mesh, NLAY < 1, NODEY or NODEZ < 2, penalty block outside
constexpr int32_t kTriangleWithoutResistivity = -4036;  // a triangle code with no resistivity
constexpr int32_t kResponseWrite = -5001;       // the response files could not be written

// The value field of a keyword line: columns 19-98, blank-padded to 80.
std::string value_field(std::string_view line);

// The first value of a keyword value field ("%" starts a comment; the token
// ends at a blank or comma and is converted as an F40.0 field); nullopt when
// the field holds no number. The integer form adds 0.001 and truncates.
std::optional<float> KEYWORD_VALUE_REAL(std::string_view field);
std::optional<int32_t> KEYWORD_VALUE_INT(std::string_view field);

// What the startup file gives besides NP and PARAMETER.
struct StartupValues {
    std::string model_file;  // value field of line 3 (80 characters)
    std::string data_file;   // value field of line 4
    int32_t integer = 0;     // line 10
    float real1 = 0.0f, real2 = 0.0f, real3 = 0.0f;  // lines 11-13
};

// Each reader returns 0 or its negative status.
int32_t READ_OCCAM_STARTUP(const std::string& name, StartupValues& values, MT2D_STATE& s);
int32_t READ_OCCAM_DATA(const std::string& name, MT2D_STATE& s);
int32_t READ_OCCAM_MODEL(const std::string& name, MT2D_STATE& s);

// Writes the response data file `output` (and stem + "mde", stem + "avg", the
// stem being `output` less its last three characters) complete or not at all,
// appends the misfit line to "fort.12" in the current folder, and returns the
// misfit through `misfit`. 0, or kResponseWrite when a file could not be made.
int32_t WRITE_MT2D_RESPONSE(const std::string& output, const std::string& title, float& misfit,
                            const MT2D_STATE& s);

// The file name of a value field: trailing blanks dropped, and leading blanks.
std::string occam_file_name(std::string_view field);

} // namespace mt
