#pragma once
// The lines of a facility block, as every label prints them and as the
// client's on-screen label shows them: the licensee's name and place, the
// facility's name and place, then the registration and licence numbers
// with their captions.  A name longer than the face's line, or holding "|",
// breaks where wrapLine breaks it, into at most two lines.  The library's
// formatters place these lines and the preview draws them, so that a name
// never breaks at one word on the screen and at another on the label.
//
// Texts are Windows-1252, as the library keeps them.
#include <string>
#include <vector>

namespace cv {

// Characters of a facility line: the linear full face (both facilities)
// and the 2-D face's processing facility; the 2-D face's collection
// facility; the older linear layout's processing facility.
inline constexpr int kFacilityLine = 50;
inline constexpr int kFacilityLine2DCollection = 45;
inline constexpr int kFacilityLineOlder = 36;

// Where a centred block's lines stand (mm from the block's origin, the
// side of its quadrant): the middle of the 50 mm from 0.1 mm in which the
// faces centre their other texts ("~RX.1~CB50"), so that the block stands
// under the collection date and the processing legend.  The label preview
// centres the block's lines there too.
inline constexpr double kFacilityBlockCentre = 0.1 + 50.0 / 2;

struct FacilityFields {
    std::string licensee, licenseePlace;  // empty unless the licence prints
    std::string name, place;
    std::string registration, licence;    // the numbers as kept
};

// Which numbers a label carries, and in whose wording: US labels say
// "FDA Registration Number" and "US License Number".
struct FacilityNumbers {
    bool us = true;
    bool registration = true, licence = true;
};

enum class FacilityLineKind { kLicensee, kLicenseePlace, kName, kPlace, kRegistration, kLicence };
struct FacilityLine {
    FacilityLineKind kind;
    std::string text;
    bool secondOfName = false;  // the second line of a broken name
};

// A name's printed lines: none for an empty name, at most two.
std::vector<std::string> facilityNameLines(std::string name, int lineLength);

// How many of the licensee's and the facility's names break (0 to 2); 0
// without a licensee.  The faces print the block smaller as it grows.
int brokenFacilityNames(const FacilityFields &f, int lineLength);

// The printed registration and licence numbers: a numeric registration
// number ("FDA Registration Number " on US labels, else "Registration #")
// and a licence number of at least three digits, "-", "_" or "/" ("US
// License Number ", else "License ") get their caption; any other number
// stands alone.
std::string registrationLine(const std::string &number, bool us);
std::string licenceLine(const std::string &number, bool us);

// The two blocks differ in what stands without its name: the collection
// facility's licensee place prints only under the licensee's name; the
// processing facility prints nothing without its own name, and its
// licensee's place also without the licensee's name.
enum class FacilityBlockKind { kCollection, kProcessing };

// The block's lines top down: a place only under its name (but see
// FacilityBlockKind), a number only when it is given and the label carries
// it.
std::vector<FacilityLine> facilityLines(const FacilityFields &f, int lineLength, const FacilityNumbers &numbers,
                                        FacilityBlockKind kind);

}  // namespace cv
