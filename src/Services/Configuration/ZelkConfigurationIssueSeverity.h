/*
 * Grades an import issue: an error blocks every change, a warning doesn't.
 */
#pragma once

enum class ZelkConfigurationIssueSeverity { warning, error };
