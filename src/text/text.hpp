#pragma once
// Everything of the styled-text module in one include.
#include "text/cut.hpp"
#include "text/layout.hpp"
#include "text/line.hpp"
#include "text/style.hpp"
#include "text/width.hpp"
