/*
 * Keeps an integer position inside the range [minimum, maximum]. A bound setter throws rather than
 * let the bounds cross. Every change to a bound, the position or the step clamps the position back
 * into range.
 */
#include "core/completioncounter.h"

#include <algorithm>
#include <string>

#include "core/error.h"

namespace velmora {

void CompletionCounter::setMinimum(int value)
{
    // A minimum equal to the maximum is accepted and leaves a one-value range.
    if (value > m_maximum)
        throw RangeError(ErrorKind::PropertyAboveMaximum, {std::to_string(value), std::to_string(m_maximum)});
    m_minimum = value;
    // Moving a bound can strand the position: raising the minimum from 0 to 10 while the position
    // is 5 moves it to 10.
    m_position = std::clamp(m_position, m_minimum, m_maximum);
}

void CompletionCounter::setMaximum(int value)
{
    if (value < m_minimum)
        throw RangeError(ErrorKind::PropertyBelowMinimum, {std::to_string(value), std::to_string(m_minimum)});
    m_maximum = value;
    m_position = std::clamp(m_position, m_minimum, m_maximum);
}

void CompletionCounter::setPosition(int value) noexcept
{
    m_position = std::clamp(value, m_minimum, m_maximum);
}

void CompletionCounter::stepIt() noexcept
{
    // Widened to long long so that position plus step cannot overflow int before the clamp. A
    // negative step moves down and stops at the minimum.
    const long long next = static_cast<long long>(m_position) + m_step;
    m_position = static_cast<int>(std::clamp<long long>(next, m_minimum, m_maximum));
}

} // namespace velmora
