#pragma once
// The reading of every resistor, capacitor and inductor value the fixture boards carry, written
// down by hand: what a designer means by the value on a part of that designator kind. Tests use
// it as the oracle for the value reader and for what automatic assignment may give a line item.
#include <map>
#include <string>
#include <utility>

#include "value/value.hpp"

namespace testsupport {

using value::Capacitance;
using value::Inductance;
using value::Kind;
using value::None;
using value::Resistance;

struct reading {
  Kind kind;
  double magnitude;  // ignored when kind is None
};

// Keyed by the designator's kind letter (R, C, L) and the value as the board writes it.
inline const std::map<std::pair<char, std::string>, reading>& ExpectedReadings() {
  static const std::map<std::pair<char, std::string>, reading> table = {
      // Capacitors: a written unit or a multiplier reads in farads; nothing else does.
      {{'C', "0.10uF"}, {Capacitance, 0.1e-6}},  {{'C', "0.1uF"}, {Capacitance, 0.1e-6}},
      {{'C', "1.5nF"}, {Capacitance, 1.5e-9}},   {{'C', "100n"}, {Capacitance, 100e-9}},
      {{'C', "100nF"}, {Capacitance, 100e-9}},   {{'C', "100p"}, {Capacitance, 100e-12}},
      {{'C', "100uF"}, {Capacitance, 100e-6}},   {{'C', "10n"}, {Capacitance, 10e-9}},
      {{'C', "10p"}, {Capacitance, 10e-12}},     {{'C', "10u"}, {Capacitance, 10e-6}},
      {{'C', "10uF"}, {Capacitance, 10e-6}},     {{'C', "12p"}, {Capacitance, 12e-12}},
      {{'C', "150u"}, {Capacitance, 150e-6}},    {{'C', "15p"}, {Capacitance, 15e-12}},
      {{'C', "180pF"}, {Capacitance, 180e-12}},  {{'C', "1n 50V C0G"}, {Capacitance, 1e-9}},
      {{'C', "1n5"}, {Capacitance, 1.5e-9}},     {{'C', "1pF"}, {Capacitance, 1e-12}},
      {{'C', "1u"}, {Capacitance, 1e-6}},        {{'C', "1uF"}, {Capacitance, 1e-6}},
      {{'C', "20pF"}, {Capacitance, 20e-12}},    {{'C', "220n"}, {Capacitance, 220e-9}},
      {{'C', "220uF"}, {Capacitance, 220e-6}},   {{'C', "22u"}, {Capacitance, 22e-6}},
      {{'C', "22uF"}, {Capacitance, 22e-6}},     {{'C', "2u2"}, {Capacitance, 2.2e-6}},
      {{'C', "3.3nF"}, {Capacitance, 3.3e-9}},   {{'C', "330uF"}, {Capacitance, 330e-6}},
      {{'C', "470n"}, {Capacitance, 470e-9}},    {{'C', "470p"}, {Capacitance, 470e-12}},
      {{'C', "470pF"}, {Capacitance, 470e-12}},  {{'C', "470u"}, {Capacitance, 470e-6}},
      {{'C', "47uF"}, {Capacitance, 47e-6}},     {{'C', "4u7"}, {Capacitance, 4.7e-6}},
      {{'C', "6800pF"}, {Capacitance, 6800e-12}}, {{'C', "680p"}, {Capacitance, 680e-12}},
      {{'C', "6pF"}, {Capacitance, 6e-12}},      {{'C', "9p"}, {Capacitance, 9e-12}},
      {{'C', "u1"}, {Capacitance, 0.1e-6}},      // the letter as the decimal point: 0.1 µF
      {{'C', "C_33p_0402_50V"}, {None, 0}},      // a footprint name, not a value
      // Inductors and beads: henries only with a multiplier or the unit; a bead's impedance in
      // ohms is no inductance, and names are no values.
      {{'L', "10u"}, {Inductance, 10e-6}},       {{'L', "1u"}, {Inductance, 1e-6}},
      {{'L', "1uH"}, {Inductance, 1e-6}},        {{'L', "3.3uH"}, {Inductance, 3.3e-6}},
      {{'L', "150nH"}, {Inductance, 150e-9}},    {{'L', "120R"}, {Resistance, 120}},
      {{'L', "600R, 0.5A"}, {Resistance, 600}},  {{'L', "BLM18KG300TN1D"}, {None, 0}},
      {{'L', "FB"}, {None, 0}},                  {{'L', "FB0805"}, {None, 0}},
      // Resistors: a bare number is ohms, a letter may stand for the decimal point.
      {{'R', "0"}, {Resistance, 0}},             {{'R', "0R"}, {Resistance, 0}},
      {{'R', "0R15"}, {Resistance, 0.15}},       {{'R', "0R33"}, {Resistance, 0.33}},
      {{'R', "1.2K"}, {Resistance, 1.2e3}},      {{'R', "1.33k"}, {Resistance, 1.33e3}},
      {{'R', "100"}, {Resistance, 100}},         {{'R', "100R"}, {Resistance, 100}},
      {{'R', "100k"}, {Resistance, 100e3}},      {{'R', "10K"}, {Resistance, 10e3}},
      {{'R', "10k"}, {Resistance, 10e3}},        {{'R', "13k"}, {Resistance, 13e3}},
      {{'R', "150k"}, {Resistance, 150e3}},      {{'R', "19.1K"}, {Resistance, 19.1e3}},
      {{'R', "1K"}, {Resistance, 1e3}},          {{'R', "1M"}, {Resistance, 1e6}},
      {{'R', "1M37"}, {Resistance, 1.37e6}},     {{'R', "1k"}, {Resistance, 1e3}},
      {{'R', "1k2"}, {Resistance, 1.2e3}},       {{'R', "2.2k"}, {Resistance, 2.2e3}},
      {{'R', "20k"}, {Resistance, 20e3}},        {{'R', "22"}, {Resistance, 22}},
      {{'R', "22k"}, {Resistance, 22e3}},        {{'R', "24k3"}, {Resistance, 24.3e3}},
      {{'R', "261"}, {Resistance, 261}},         {{'R', "27"}, {Resistance, 27}},
      {{'R', "2k"}, {Resistance, 2e3}},          {{'R', "2k2"}, {Resistance, 2.2e3}},
      {{'R', "3.83k"}, {Resistance, 3.83e3}},    {{'R', "33"}, {Resistance, 33}},
      {{'R', "330"}, {Resistance, 330}},         {{'R', "39k"}, {Resistance, 39e3}},
      {{'R', "3k3"}, {Resistance, 3.3e3}},       {{'R', "3k9"}, {Resistance, 3.9e3}},
      {{'R', "4.12k"}, {Resistance, 4.12e3}},    {{'R', "40.2"}, {Resistance, 40.2}},
      {{'R', "430"}, {Resistance, 430}},         {{'R', "43k"}, {Resistance, 43e3}},
      {{'R', "470"}, {Resistance, 470}},         {{'R', "470R"}, {Resistance, 470}},
      {{'R', "47R"}, {Resistance, 47}},          {{'R', "47k"}, {Resistance, 47e3}},
      {{'R', "49k9"}, {Resistance, 49.9e3}},     {{'R', "4R7"}, {Resistance, 4.7}},
      {{'R', "4k3"}, {Resistance, 4.3e3}},       {{'R', "5.1k"}, {Resistance, 5.1e3}},
      {{'R', "5.62k"}, {Resistance, 5.62e3}},    {{'R', "510"}, {Resistance, 510}},
      {{'R', "59k"}, {Resistance, 59e3}},        {{'R', "5k1"}, {Resistance, 5.1e3}},
      {{'R', "60.4"}, {Resistance, 60.4}},       {{'R', "680"}, {Resistance, 680}},
      {{'R', "680R"}, {Resistance, 680}},        {{'R', "7k5"}, {Resistance, 7.5e3}},
      {{'R', "8.2k"}, {Resistance, 8.2e3}},      {{'R', "8k2"}, {Resistance, 8.2e3}},
      {{'R', "953k"}, {Resistance, 953e3}},      {{'R', "DNP"}, {None, 0}},
      {{'R', "R"}, {None, 0}},
  };
  return table;
}

}  // namespace testsupport
