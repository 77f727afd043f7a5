// The built-in MapInfo catalogue: 13 units, 58 ellipsoids (used from position
// 0: the position is the MapInfo ellipsoid number), 34 projection types and 191
// datums, each with its map from a MapInfo number to a table position. Texts
// are Windows-1252. The EPSG columns are checked against PROJ and GDAL by the
// tests.
#include "gridview/coordsys/Module_projections_coordsys.h"

#include <iterator>

namespace Module_projections {

namespace {

// Fills the units, ellipsoid, projection type and datum tables of the shared CoordsysState from
// constant rows. build_reference_tables runs four independent builders; each resets its count,
// copies its rows in order and, except for ellipsoids, records in a map the position at which a
// MapInfo number landed. Later code goes from a number in a projection file through the map to a
// position, and from there to the row. Units, projection types and datums start at position 1,
// ellipsoids at position 0. Row order is therefore part of the data, above all for ellipsoids,
// which the datum rows name by position.
struct UnitsRow {
    // Serves both as the index into units_map and as the code written into a CoordSys clause, so
    // it must be at least 0 and below the size of the map. The codes jump from 9 to 30, so code
    // and table position are different things.
    int32_t mapinfo_code;
    const char* name;
    // Goes between quotes into a NonEarth clause, where Meters appears as "m"; the units list of
    // the projection dialog shows the longer name instead.
    const char* short_name;
    int32_t epsg_code;
};

// The short names are MapInfo's own unit names, the ones a CoordSys clause
// carries (GDAL's MITAB reads them the same way).
constexpr UnitsRow kUnits[] = {
    {0, "Miles", "mi", 9093},
    {1, "Kilometers", "km", 9036},
    {2, "Inches", "in", -1},
    {3, "Feet", "ft", 9002},
    {4, "Yards", "yd", 9096},
    {5, "Millimeters", "mm", 1025},
    {6, "Centimeters", "cm", 1033},
    {7, "Meters", "m", 9001},
    {8, "US Survey Feet", "survey ft", 0},
    {9, "Nautical Miles", "nmi", 0},
    {30, "Links", "li", 0},
    {31, "Chains", "ch", 0},
    {32, "Rods", "rd", 0},
};

// An ellipsoid row has no number field because its place in kEllipsoids is its number. New rows
// can only be added at the end: one inserted before Bessel 1841, for instance, would shift it from
// 10 to 11, and each datum that says 10 would silently get a different figure.
struct EllipsoidRow {
    const char* name;
    // In metres, whatever unit the coordinate system itself uses.
    double semi_major_axis;
    // The flattening is 1 divided by this value, so 298.257222101 means about 0.00335. The spheres
    // carry 0, because the true value for a sphere is infinite; code that divides by this column
    // has to treat 0 as a case of its own.
    double inverse_flattening;
    int32_t epsg_code;
};

// Counting from 0, GRS 80 is 0, International 1924 is 4, Bessel 1841 is 10, WGS 84 is 28 and
// PZ-90.11 is 57. Rows with equal figures, such as International 1924 and Hayford, must both stay,
// since each one holds a number and keeps the rows after it in place.
constexpr EllipsoidRow kEllipsoids[] = {
    {"GRS 80", 6378137, 298.257222101, 7019},
    {"WGS 72", 6378135, 298.26, 7043},
    {"Australian", 6378160, 298.25, 7003},
    {"Krassovsky", 6378245, 298.3, 7024},
    {"International 1924", 6378388, 297, 7022},
    {"Hayford", 6378388, 297, 7022},
    {"Clarke 1880", 6378249.145, 293.465, 7012},
    {"Clarke 1866", 6378206.4, 294.9786982, 7008},
    {"Clarke 1866 (modified for Michigan)", 6378450.047, 294.9786982, 7009},
    {"Airy 1830", 6377563.396, 299.3249646, 7001},
    {"Bessel 1841", 6377397.155, 299.1528128, 7004},
    {"Everest (India 1830)", 6377276.345, 300.8017, 7015},
    {"Sphere", 6370997, 0, 7052},
    {"Airy 1930 (modified for Ireland 1965)", 6377340.189, 299.3249646, 7002},
    {"Bessel 1841(modified for Schwarzeck)", 6377483.865, 299.1528128, 7006},
    {"Clarke 1880 (modified for Arc 1950)", 6378249.145, 293.4663076, 7013},
    {"Clarke 1880 (modified for Merchich)", 6378249.2, 293.46598, 7014},
    {"Everest (W. Malaysia and Singapore 1948)", 6377304.063, 300.8017, 7018},
    {"Fischer 1960", 6378166, 298.3, -1},
    {"Fischer 1960 (modified for South Asia)", 6378155, 298.3, -1},
    {"Fischer 1968", 6378150, 298.3, -1},
    {"GRS 67", 6378160, 298.2471674, 7036},
    {"Helmert 1906", 6378200, 298.3, 7020},
    {"Hough", 6378270, 297, 7053},
    {"South American", 6378160, 298.25, 7050},
    {"War Office", 6378300.583, 296, 7029},
    {"WGS 60", 6378165, 298.3, -1},
    {"WGS 66", 6378145, 298.25, 7025},
    {"WGS 84", 6378137, 298.2572236, 7030},
    {"", 6378137, 298.257222101, -1},
    {"Clarke 1880 (modified for IGN)", 6378249.2, 293.4660213, 7011},
    {"IAG 75", 6378140, 298.257222, 7049},
    {"MERIT 83", 6378137, 298.257, -1},
    {"New International 1967", 6378157.5, 298.25, -1},
    {"Walbeck", 6376896, 302.78, -1},
    {"Bessel 1841 (modified for NGO 1948)", 6377492.018, 299.15281, 7005},
    {"Clarke 1858", 6378293.639, 294.26068, 7007},
    {"Clarke 1880 (modified for Jamaica)", 6378249.136, 293.46631, 7034},
    {"Clarke 1880 (modified for Palestine)", 6378300.79, 293.46623, 7010},
    {"Everest (Brunei and East Malaysia (Sabah and Sarawak))", 6377298.556, 300.8017, 7016},
    {"Everest (India 1956)", 6377301.243, 300.80174, -1},
    {"Indonesian", 6378160, 298.247, 7021},
    {"NWL 9D", 6378145, 298.25, 7025},
    {"NWL 10D", 6378135, 298.26, 7043},
    {"OSU86F", 6378136.2, 298.25722, 7032},
    {"OSU91A", 6378136.3, 298.25722, 7033},
    {"Plessis 1817", 6376523, 308.64, 7027},
    {"Struve 1860", 6378297, 294.73, 7028},
    {"Everest (West Malaysia 1969)", 6377295.664, 300.8017, 7056},
    {"Irish (WOFO)", 6377542.178, 299.325, -1},
    {"Everest (Pakistan)", 6377309.613, 300.8017, -1},
    {"ATS7 77", 6378135, 298.257, 7041},
    {"PZ90", 6378136, 298.2578393, 7054},
    {"Xian 1980", 6378140, 298.257, 7049},
    {"GCS Sphere", 6371200, 0, -1},
    {"WGS 84 Sphere", 6378137, 0, 7059},
    {"GSK-2011", 6378136.5, 298.2564151, 1025},
    {"PZ-90.11", 6378136, 298.25784, 7054},
};

// A projection type row carries its MapInfo number explicitly, so rows may be reordered freely as
// long as the number moves with its row; the map is rebuilt from whatever order is found here.
struct ProjectionTypeRow {
    const char* name;
    // Index into projection_type_map, so it must not be negative and must stay below the size of
    // the map. It is also the number that follows "Projection" in an Earth clause and that decides
    // which parameter boxes the dialog enables.
    int16_t mapinfo_number;
    // Several MapInfo types may share one method, as 9807 does for Transverse Mercator and its
    // Danish and Finnish variants, so this column cannot be turned back into a MapInfo number.
    int32_t epsg_method;
};

// The order here is the order of the dialog's projection list, not the order of the numbers.
// Non-Earth, number 0, is at position 1; Longitude/Latitude, number 1, is at position 19;
// Transverse Mercator, number 8, is at position 30.
constexpr ProjectionTypeRow kProjectionTypes[] = {
    {"Non-Earth", 0, -1},
    {"Albers Equal-Area Conic", 9, 9822},
    {"Azimuthal Equidistant (all origin latitudes)", 28, 9832},
    {"Azimuthal Equidistant (polar aspect only)", 5, 9832},
    {"Cassini-Soldner", 30, 9806},
    {"Cylindrical Equal-Area", 2, 9834},
    {"Eckert IV", 14, -1},
    {"Eckert VI", 15, -1},
    {"Equidistant Conic", 6, -1},
    {"Equidistant Cylindrical", 33, 9823},
    {"Extended Transverse Mercator", 34, 9807},
    {"Gall", 17, -1},
    {"Hotine Oblique Mercator", 7, 9812},
    {"Krovak Oblique Conformal Conic (JTSKc)", 32, 9819},
    {"Lambert Azimuthal Equal-Area (polar aspect only)", 4, 9820},
    {"Lambert Azimuthal Equal-Area", 29, 9820},
    {"Lambert Conformal Conic", 3, 9817},
    {"Lambert Conformal Conic (modified for Belgium 1972)", 19, 9817},
    {"Longitude/Latitude", 1, -1},
    {"Mercator", 10, 9804},
    {"Miller Cylindrical", 11, -1},
    {"Mollweide", 13, -1},
    {"New Zealand Map Grid", 18, 9811},
    {"Polyconic", 27, 9818},
    {"Regional Mercator", 26, 9804},
    {"Robinson", 12, -1},
    {"Sinusoidal", 16, -1},
    {"Stereographic", 20, -1},
    {"Swiss Oblique Mercator", 25, 9814},
    {"Transverse Mercator (also known as Gauss-Kruger)", 8, 9807},
    {"Transverse Mercator (modified for Danish System 34 Jylland-Fyn)", 21, 9807},
    {"Transverse Mercator (modified for Danish System 34 Sjaelland)", 22, 9807},
    {"Transverse Mercator modified for Danish System 34/45 Bornholm)", 23, 9807},
    {"Transverse Mercator modified for Finnish KKJ)", 24, 9807},
};

// The texts hold single Windows-1252 bytes, such as \xE3 for a with a tilde, and need converting
// to UTF-8 before they are shown. In the literals the string is split after such an escape, which
// ends it before the next letter.
struct DatumRow {
    // Not unique: 36 stands on two rows, and both stay visible in the table although the map can
    // point to only one. It is also the index into datum_number_map, so the largest value, 1022,
    // has to fit there.
    int32_t mapinfo_number;
    // Not a key: "Indian" and "North American 1927 (NAD 27)" each occur on several rows that
    // differ in number and region, so a datum has to be looked up by number or position.
    const char* name;
    const char* region;
    // Position in kEllipsoids, counted from 0. WGS 84 has 28 and Tokyo has 10, which is Bessel
    // 1841. The compiler does not check that the position exists, so a new row needs its value
    // compared with that table by hand.
    int32_t ellipsoid;
    int32_t epsg_code;
};

// Because 36 occurs twice, position and number drift apart: number 35 is at position 35, 37 at 38
// and 104 at 105. The gap at 151 brings them together again, so 152 is at 152, and the further
// gaps put 1000 at 169 and 1022 at 191.
constexpr DatumRow kDatums[] = {
    {1, "Adindan", "Ethiopia, Mali, Senegal, Sudan", 6, 6201},
    {2, "Afgooye", "Somalia", 3, 6205},
    {3, "Ain el Abd 1970", "Bahrain Island", 4, 6204},
    {4, "Anna 1 Astro 1965", "Cocos Islands", 2, 6708},
    {5, "Arc 1950", "Botswana, Lesotho, Malawi, Swaziland, Zaire, Zambia, Zimbabwe", 15, 6209},
    {6, "Arc 1960", "Kenya, Tanzania", 6, 6210},
    {7, "Ascension Island 1958", "Ascension Island", 4, 6712},
    {8, "Astro Beacon\"E\"", "Iwo Jima Island", 4, 6709},
    {9, "Astro B4 Sorol Atoll", "Tern Island", 4, 6707},
    {10, "Astro DOS 71/4", "St. Helena Island", 4, 6710},
    {11, "Astronomic Station 1952", "Marcus Island", 4, 6711},
    {12, "Australian Geodetic 1966 (AGD 66)", "Australia and Tasmania Island", 2, 6202},
    {13, "Australian Geodetic 1984 (AGD 84)", "Australia and Tasmania Island", 2, 6203},
    {14, "Bellevue (IGN)", "Efate and Erromango Islands", 4, 6714},
    {15, "Bermuda 1957", "Bermuda Islands", 7, 6714},
    {16, "Bogota Observatory", "Colombia", 4, 6218},
    {17, "Campo Inchauspe", "Argentina", 4, 6221},
    {18, "Canton Astro 1966", "Phoenix Islands", 4, 6715},
    {19, "Cape", "South Africa", 6, 6222},
    {20, "Cape Canaveral", "Florida and Bahama Islands", 7, 6717},
    {21, "Carthage", "Tunisia", 6, 6223},
    {22, "Chatham 1971", "Chatham Island (New Zealand)", 4, 6672},
    {23, "Chua Astro", "Paraguay", 4, 6224},
    {24, "Corrego Alegre", "Brazil", 4, 6225},
    {25, "Djakarta (Batavia)", "Sumatra Island (Indonesia)", 10, 6813},
    {26, "DOS 1968", "Gizo Island (New Georgia Islands)", 4, 6722},
    {27, "Easter Island 1967", "Easter Island", 4, 6719},
    {28, "European 1950 (ED 50)", "Austria, Belgium, Denmark, Finland, France, Germany, Gibraltar, Greece, Italy, Luxembourg, Netherlands, Norway, Portugal, Spain, Sweden, Switzerland", 4, 6230},
    {29, "European 1979 (ED 79)", "Austria, Finland, Netherlands, Norway, Spain, Sweden, Switzerland", 4, 6668},
    {30, "Gandajika Base", "Republic of Maldives", 4, 6685},
    {31, "New Zealand Geodetic Datum 1949 (NZGD 49)", "New Zealand", 4, 6272},
    {32, "Geodetic Reference System Worldwide 1967 (GRS 67)", "Worldwide", 21, 6036},
    {33, "Geodetic Reference System Worldwide 1980 (GRS 80)", "Worldwide", 0, 6019},
    {34, "Guam 1963", "Guam Island", 7, 6675},
    {35, "GUX 1 Astro", "Guadalcanal Island", 4, -1},
    {36, "Hito XVIII 1963", "South Chile (near 53\xD7""S)", 4, 6254},
    {36, "Provisional South Chilean 1963", "South Chile (near 53\xD7""S)", 4, 6254},
    {37, "Hjorsey 1955", "Iceland", 4, 6558},
    {38, "Hong Kong 1963", "Hong Kong", 4, 6738},
    {39, "Hu-Tzu-Shan", "Taiwan", 4, 6236},
    {40, "Indian", "Thailand and Vietnam", 11, 6131},
    {41, "Indian", "Bangladesh, India, Nepal", 11, 6131},
    {42, "Ireland 1965", "Ireland", 13, 6300},
    {43, "ISTS 073 Astro 1969", "Diego Garcia", 4, -1},
    {44, "Johnston Island 1961", "Johnston Island", 4, 6725},
    {45, "Kandawala", "Sri Lanka", 11, 6244},
    {46, "Kerguelen Island", "Kerguelen Island", 4, 6698},
    {47, "Kertau 1948", "West Malaysia and Singapore", 17, 6245},
    {48, "L.C. 5 Astro", "Cayman Brac Island", 7, 1100},
    {49, "Liberia 1964", "Liberia", 6, 6251},
    {50, "Luzon", "Philippines (excluding Mindanao Island)", 7, 6253},
    {51, "Luzon", "Mindanao Island", 7, 6253},
    {52, "Mahe 1971", "Mahe Island", 6, 6256},
    {53, "Marco Astro", "Salvage Islands", 4, 6616},
    {54, "Massawa", "Eritrea (Ethiopia)", 10, 6262},
    {55, "Merchich", "Morocco", 16, 6261},
    {56, "Midway Astro 1961", "Midway Island", 4, 6727},
    {57, "Minna", "Nigeria", 6, 6263},
    {58, "Nahrwan", "Masirah Island (Oman)", 6, 6270},
    {59, "Nahrwan", "United Arab Emirates", 6, 6270},
    {60, "Nahrwan", "Saudi Arabia", 6, 6270},
    {61, "Naparima, BWI", "Trinidad and Tobago", 4, 6158},
    {62, "North American 1927 (NAD 27)", "Continental U.S.", 7, 6267},
    {63, "North American 1927 (NAD 27)", "Alaska", 7, 6267},
    {64, "North American 1927 (NAD 27)", "Bahamas (excluding San Salvador Island)", 7, 6267},
    {65, "North American 1927 (NAD 27)", "San Salvador Island", 7, 6267},
    {66, "North American 1927 (NAD 27)", "Canada (including Newfoundland Island)", 7, 6267},
    {67, "North American 1927 (NAD 27)", "Canal Zone", 7, 0},
    {68, "North American 1927 (NAD 27)", "Caribbean (Turks and Caicos Islands)", 7, 6267},
    {69, "North American 1927 (NAD 27)", "Central America (Belize, Costa Rica, El Salvador, Guatemala, Honduras, Nicaragua)", 7, 6267},
    {70, "North American 1927 (NAD 27)", "Cuba", 7, 6267},
    {71, "North American 1927 (NAD 27)", "Greenland (Hayes Peninsula)", 7, 6267},
    {72, "North American 1927 (NAD 27)", "Mexico", 7, 6267},
    {73, "North American 1927 (NAD 27)", "Michigan (used only for State Plane Coordinate System 1927)", 8, 6268},
    {74, "North American 1983 (NAD 83)", "Alaska, Canada, Central America, Continental U.S., Mexico", 0, 6269},
    {75, "Observatorio 1966", "Corvo and Flores Islands (Azores)", 4, 6182},
    {76, "Old Egyptian", "Egypt", 22, 6199},
    {77, "Old Hawaiian", "Hawaii", 7, 6135},
    {78, "Oman", "Oman", 6, 1147},
    {79, "Ordnance Survey of Great Britain 1936", "England, Isle of Man, Scotland, Shetland Islands, Wales", 13, 6277},
    {80, "Pico de las Nieves", "Canary Islands", 4, 6728},
    {81, "Pitcairn Astro 1967", "Pitcairn Island", 4, 6729},
    {82, "Provisional South American 1956", "Bolivia, Chile, Colombia, Ecuador, Guyana, Peru, Venezuela", 4, 6248},
    {83, "Puerto Rico", "Puerto Rico and Virgin Islands", 7, 6139},
    {84, "Qatar National", "Qatar", 4, 6614},
    {85, "Qornoq South", "Greenland", 4, 6287},
    {86, "Reunion", "Mascarene Island", 4, 6626},
    {87, "Rome 1940", "Sardinia Island", 4, 6806},
    {88, "Santo (DOS)", "Espirito Santo Island", 4, 6208},
    {89, "S\xE3""o Braz", "S\xE3""o Miguel, Santa Maria Islands (Azores)", 4, 6184},
    {90, "Sapper Hill 1943", "East Falkland Island", 4, 6292},
    {91, "Schwarzeck", "Namibia", 14, 6293},
    {92, "South American 1969", "Argentina, Bolivia, Brazil, Chile, Colombia, Ecuador, Guyana, Paraguay, Peru, Venezuela, Trinidad and Tobago", 24, 6291},
    {93, "South Asia", "Singapore Modified", 18, -1},
    {94, "Southeast Base", "Porto Santo and Madeira Islands", 4, 6185},
    {95, "Southwest Base", "Faial, Graciosa, Pico, Sao Jorge, Terceira Islands (Azores)", 4, 6183},
    {96, "Timbalai 1948", "Brunei and East Malaysia (Sarawak and Sabah)", 11, 6298},
    {97, "Tokyo", "Japan, Korea, Okinawa", 10, 6301},
    {98, "Tristan Astro 1968", "Tristan da Cunha", 4, 6734},
    {99, "Viti Levu 1916", "Viti Levu Island (Fiji Islands)", 6, 6731},
    {100, "Wake-Eniwetok 1960", "Marshall Islands", 23, 6732},
    {101, "World Geodetic System 1960 (WGS 60)", "Worldwide", 26, -1},
    {102, "World Geodetic System 1966 (WGS 66)", "Worldwide", 27, 6760},
    {103, "World Geodetic System 1972 (WGS 72)", "Worldwide", 1, 6322},
    {104, "World Geodetic System 1984 (WGS 84)", "Worldwide", 28, 6030},
    {105, "Yacare", "Uruguay", 4, 6309},
    {106, "Zanderij", "Surinam", 4, 6311},
    {107, "Nouvelle Triangulation Francaise (NTF) Greenwich Prime Meridian", "France", 30, 6807},
    {108, "European 1987 (ED 87)", "Europe", 4, 6231},
    {109, "Netherlands", "Netherlands", 10, 6289},
    {110, "Belgium", "Belgium", 4, 6215},
    {111, "NWGL 10", "Worldwide", 1, -1},
    {112, "Rikets Triangulering 1990 (RT 90)", "Sweden", 10, 5209},
    {113, "Lisboa (DLx)", "Portugal", 4, 6803},
    {114, "Melrica 1973 (D73)", "Portugal", 4, 6274},
    {115, "EUREF 89", "Europe", 0, 1178},
    {116, "GDA 94", "Australia", 0, 6283},
    {117, "NZGD 2000", "New Zealand", 0, 6167},
    {118, "American Samoa", "American Samoa Islands", 7, 6169},
    {119, "Antigua Island Astro 1943", "Antigua, Leeward Islands", 6, 6601},
    {120, "Ayabelle Lighthouse", "Djibouti", 6, 6713},
    {121, "Bukit Rimpah", "Bangka and Belitung Islands(Indonesia)", 10, 6219},
    {122, "Coordinate System 1937 of Estonia", "Estonia", 10, -1},
    {123, "Dabola", "Guinea", 6, 6155},
    {124, "Deception Island", "Deception Island, Antarctica", 6, 6736},
    {125, "Fort Thomas 1955", "Nevis, St. Kitts, Leeward Islands", 6, -1},
    {126, "Graciosa Base SW 1948", "Faial, Graciosa, Pico, Sao Jorge, and Terceira Islands (Azores)", 4, 6183},
    {127, "Herat North", "Afghanistan", 4, 6255},
    {128, "Hermannskogel", "Yugoslavia (Prior to 1990), Slovenia, Croatia, Bosnia and Herzegovina, Serbia", 10, 6312},
    {129, "Indian", "Pakistan", 49, -1},
    {130, "Indian 1954", "Thailand", 11, 6239},
    {131, "Indian 1960", "Vietnam", 11, 6131},
    {132, "Indian 1975", "Thailand", 11, 6240},
    {133, "Indonesian 1974", "Indonesia", 41, 6238},
    {134, "ISTS 061 Astro 1968", "South Georgia Island", 4, 6722},
    {135, "Kusaie Astro 1951", "Caroline Islands, Federated States of Micronesia", 4, 6735},
    {136, "Leigon", "Ghana", 6, 6250},
    {137, "Montserrat Island Astro 1958", "Montserrat, Leeward Islands", 6, 6604},
    {138, "M'Poraloko", "Gabon", 6, 6266},
    {139, "North Sahara 1959", "Algeria", 6, 6307},
    {140, "Observatorio Meteorologico 1939", "Corvo and Flores Islands(Azores)", 4, 6182},
    {141, "Point 58", "Burkina Faso and Niger", 6, 6620},
    {142, "Pointe Noire 1948", "Congo", 6, 6282},
    {143, "Porto Santo 1936", "Porto Santo and Madeiras Islands", 4, 6615},
    {144, "Selvagem Grande 1938", "Salvage Islands", 4, 6616},
    {145, "Sierra Leone 1960", "Sierra Leone", 6, 6175},
    {146, "S-JTSK", "Czech Republic", 10, 6156},
    {147, "Tananarive Observatory 1925", "Madagascar", 4, 6297},
    {148, "Voirol 1874", "Tunisia/Algeria", 6, 6304},
    {149, "Voirol 1960", "Algeria", 6, 6307},
    {150, "Hartbeesthoek 94", "South Africa", 28, 6148},
    {152, "JGD2000", "Japan", 0, 6612},
    {153, "HGRS87", "", 0, 6121},
    {154, "Beijing 1954", "China", 3, 6214},
    {155, "Libya (LGD 2006)", "Libya", 4, 6754},
    {156, "Dealul Piscului 1970", "Romania", 3, 6317},
    {157, "Popular Visualization CRS / Mercator", "Worldwide", 54, -1},
    {158, "CH1903+ datum for Switzerland", "Switzerland", 10, 6149},
    {159, "Schwarzeck (updated) datum for Namibia", "Namibia", 10, 6293},
    {166, "Aratu", "Brazil", 4, 6208},
    {167, "Barbados", "Barbados", 6, 6212},
    {168, "Beduaram", "Niger", 30, 6213},
    {169, "Conakry_1905", "Guinea", 30, 6315},
    {170, "Dealul Piscului 1930", "Romania", 4, 6316},
    {171, "Douala", "Cameroon", 30, 6228},
    {172, "Final_Datum_1958", "Iran", 6, 6132},
    {173, "Makassar", "Indonesia", 10, 6257},
    {174, "Manoca", "Cameroon", 6, 6260},
    {1000, "Deutsches Hauptdreicksnetz (DHDN) Potsdam/Rauenberg", "Germany", 10, 6746},
    {1001, "Pulkovo 1942", "Germany", 3, 6284},
    {1002, "Nouvelle Triangulation Francaise (NTF) Paris Prime Meridian", "France", 29, 6807},
    {1003, "Switzerland (CH 1903)", "Switzerland", 10, 6149},
    {1004, "Hungarian Datum of 1972 (HD Hungary72)", "Hungary", 21, 6237},
    {1005, "Cape, 7 parameter", "South Africa", 28, 6222},
    {1006, "AGD 84, 7 parameter", "Australia", 2, 6203},
    {1007, "AGD 66, 7 parameter", "Australia, A.C.T.", 2, 6203},
    {1008, "AGD 66, 7 parameter", "Australia, Tasmania", 2, 6202},
    {1009, "AGD 66, 7 parameter", "Australia, Victoria/NSW", 2, 6202},
    {1010, "New Zealand Geodetic Datum 1949, 7 parameter", "New Zealand", 4, 6272},
    {1011, "Rikets Triangulering 1990 (RT90), 7 parameter", "Sweden", 10, 6124},
    {1012, "Russia PZ90", "Russia", 52, 6740},
    {1013, "Russia SK42", "Russia", 52, 6284},
    {1014, "Russia SK95", "Russia", 52, 6200},
    {1015, "Tokyo97", "Japan", 10, -1},
    {1016, "KKJ", "Finland", 4, 6123},
    {1017, "Xian", "China", 53, 6610},
    {1018, "Lithuanian Pulkovo 1942", "Latvia, Lithuania", 3, 6284},
    {1019, "Belgian 1972 (7 parameters)", "Belgium", 4, 6313},
    {1020, "S-JTSK (Ferro prime meridian)", "Czech Republic", 10, 6805},
    {1021, "Serbia datum MGI 1901", "Republic of Serbia", 10, 1031},
    {1022, "North Sahara 7-parameter", "Algeria", 6, 6307},
};

// One slot more than there are rows, because position 0 of units_table stays unfilled. Adding a
// unit without raising kUnitsTableSize stops the build here instead of writing past the end at run
// time.
static_assert(std::size(kUnits) == kUnitsTableSize - 1);
// Ellipsoids fill positions 0 to 57, so here the extra slot lies after the last row and not before
// the first one.
static_assert(std::size(kEllipsoids) == kEllipsoidTableSize - 1);
// Positions 1 to 34 are filled, with slot 0 left over as for the units.
static_assert(std::size(kProjectionTypes) == kProjectionTypeTableSize - 1);
// Ties the row count to a literal, so adding or dropping a datum has to be a deliberate change
// here as well. The last row lands at position 191, which means datum_table needs at least 192
// slots.
static_assert(std::size(kDatums) == 191);

} // namespace

// Can be run again at any time: count and map are reset first, so a second run rebuilds the same
// contents instead of appending to them.
void build_units_table() {
    CoordsysState& s = coordsys_state();
    // 0 marks a code without a unit. That works because real positions start at 1, and it lets
    // callers test for position >= 1 before using the result.
    s.units_map.fill(0);
    s.units_count = 0;
    for (const UnitsRow& row : kUnits) {
        // Raised before the row is stored, so the first unit goes to position 1 and, once the loop
        // ends, the count is also the last valid position. Loops over this table run from 1 up to
        // and including the count.
        ++s.units_count;
        s.units_table[s.units_count] = {row.mapinfo_code, row.name, row.short_name, row.epsg_code};
        // Code 0 (Miles) maps to 1, code 7 (Meters) to 8 and code 30 (Links) to 11. The index is
        // not checked, so a code beyond the size of the map would write outside it.
        s.units_map[row.mapinfo_code] = s.units_count;
    }
}

// Needs no map, since the number is the position. That makes it the one builder here that stores
// first and counts afterwards.
void build_ellipsoid_table() {
    CoordsysState& s = coordsys_state();
    s.ellipsoid_table_count = 0;
    for (const EllipsoidRow& row : kEllipsoids) {
        // The squared eccentricity is worked out once, here, and kept beside the inverse
        // flattening it comes from; changing one of them later without the other would make the
        // entry contradict itself. For the spheres the function is called with 0.
        s.ellipsoid_table[s.ellipsoid_table_count] = {row.name, row.semi_major_axis,
                                                      eccentricity_squared(row.inverse_flattening),
                                                      row.inverse_flattening, row.epsg_code};
        // Raised after storing, so the first row gets position 0 and the count ends at 58, one
        // more than the last valid position. Loops over this table must stop before the count,
        // unlike those over the other three.
        ++s.ellipsoid_table_count;
    }
}

// Follows the same scheme as build_units_table: positions from 1 and a map whose 0 means that the
// number is not known.
void build_projection_type_table() {
    CoordsysState& s = coordsys_state();
    // Numbers without a row, such as 31, keep this 0, and the dialog then leaves its projection
    // list without a selection.
    s.projection_type_map.fill(0);
    s.projection_type_count = 0;
    for (const ProjectionTypeRow& row : kProjectionTypes) {
        ++s.projection_type_count;
        s.projection_type_table[s.projection_type_count] = {row.name, row.mapinfo_number, row.epsg_method};
        // Number 8 ends up as 30 and number 1 as 19. Should two rows ever share a number, the
        // lower one in the list would take the entry.
        s.projection_type_map[row.mapinfo_number] = s.projection_type_count;
    }
}

// Stores ellipsoid positions as plain numbers without looking into ellipsoid_table, so it does not
// matter whether that table has been built yet.
void build_datum_table() {
    CoordsysState& s = coordsys_state();
    // Unknown numbers are marked -1 here, where the other two maps use 0. A test for position >= 1
    // covers both conventions; a test for 0 alone would let unknown datums through.
    s.datum_number_map.fill(-1);
    s.datum_table_count = 0;
    for (const DatumRow& row : kDatums) {
        // Counted before storing, so positions run from 1 to 191 and slot 0 is never written here.
        ++s.datum_table_count;
        s.datum_table[s.datum_table_count] = {row.mapinfo_number, row.name, row.region, row.ellipsoid,
                                              row.epsg_code};
        // Number 36 is first mapped to 36 (Hito XVIII 1963) and then to 37 (Provisional South
        // Chilean 1963), so a lookup of 36 finds the second row. Swapping the two rows would
        // change the result.
        s.datum_number_map[row.mapinfo_number] = s.datum_table_count;  // a later entry of a number wins
    }
}

// Start-up calls this before it reads the MapInfo projection list. The dialog fills its lists from
// the counts set here, so it must have run before the dialog opens.
void build_reference_tables() {
    // The four calls share no data, so their order is free; each touches only its own table, count
    // and, where there is one, map.
    build_units_table();
    build_ellipsoid_table();
    build_projection_type_table();
    build_datum_table();
}

} // namespace Module_projections
