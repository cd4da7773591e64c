// The object model's part of object-system start: the property type table, then the class
// objects of the core's reflected classes and their native properties and versions, in a fixed
// order. The order is the record format: a native version lists the descriptors its class and
// ancestors had when it was taken.
#pragma once

namespace nsQV {

// Runs once; later calls do nothing.
void InitPropertyClasses();

}  // namespace nsQV
