/*
 * Holds one colour scheme and signals a change only when a different one is set.
 */
#pragma once

#include "Platform/Appearance/SystemAppearance.h"

// A system appearance that tests set by hand.
class FakeSystemAppearance final : public SystemAppearance {
public:
    explicit FakeSystemAppearance(ColorScheme scheme = ColorScheme::light) : m_scheme(scheme) {}

    ColorScheme colorScheme() const override { return m_scheme; }

    void setColorScheme(ColorScheme scheme) {
        if (scheme == m_scheme)
            return;
        // Stored before the signal, so a directly connected slot that calls colorScheme() reads
        // the new value.
        m_scheme = scheme;
        Q_EMIT colorSchemeChanged(scheme);
    }

private:
    ColorScheme m_scheme;
};
