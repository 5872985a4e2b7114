/*
 * Holds the application's fixed settings and the timing of its loading indicators, all as class
 * constants.
 */
#pragma once

#include <QSize>
#include <QString>

namespace vantrel {

// Compiled-in settings of the application.
struct AppConfiguration {
    static QString baseURL();
    static inline const QString appName = QStringLiteral("Vantrel");
    // Taken once from the build; later reads return the same text.
    static QString version();
    static QString buildNumber();

    static constexpr bool enableAnalytics = true;
    static constexpr bool enableCrashReporting = true;
    static constexpr bool enableDebugLogging = false;

    static constexpr int maxConcurrentRequests = 3;
    static constexpr double requestTimeout = 30.0;
    static constexpr int retryAttempts = 3;
    static constexpr double retryDelay = 2.0;

    // The window sizes keep minimum ≤ default ≤ maximum in both directions: 800 ≤ 1100 ≤ 1400 and
    // 600 ≤ 720 ≤ 1000.
    static constexpr QSize minimumWindowSize{800, 600};
    static constexpr QSize maximumWindowSize{1400, 1000};
    static constexpr QSize defaultWindowSize{1100, 720};

    static constexpr double tokenRefreshInterval = 300.0;
    static constexpr double sessionTimeout = 3600.0;
    static constexpr int maxFailedAuthAttempts = 3;

    static constexpr bool isDebug = false;
    static constexpr bool isProduction = true;
};

// Timing of loading indicators.
struct LoadingConfig {
    // This is the same delay as loadingDelayMs (0.15 here, 150 there), so a change must be made to
    // both.
    static constexpr double showLoadingDelay = 0.15;
    // This is the same span as minimumDisplayMs (0.2 against 200), and the two must change
    // together.
    static constexpr double minimumDisplayTime = 0.2;
    static constexpr bool enableLoadingStates = true;
    static constexpr bool enableAnalytics = true;
    static constexpr bool isPopupLoadingEnabled = true;
    static constexpr bool isReplaceTextLoadingEnabled = true;
    static constexpr int loadingDelayMs = 150;
    static constexpr int minimumDisplayMs = 200;
};

} // namespace vantrel
