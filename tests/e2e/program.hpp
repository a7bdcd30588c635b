#pragma once
// Where the taldrun program the end-to-end tests run was built. Only program.cpp is compiled
// with the build folder's path, so a fresh clone's compiler cache still serves every test file.
namespace e2e {

const char* ProgramPath();

}  // namespace e2e
