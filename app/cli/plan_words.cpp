/*
 * Builds the one-line description of a run's plan from translated pieces, such as "4 writers, 2
 * encoding (--jobs), each writer taking whole hours".
 */
#include "plan_words.h"

#include "cli_text.h"

QString PlanWords(const RunPlan& plan, bool live) {
    if (live) return Cli::tr("1 writer, in stamp order (live)");
    QString text = plan.writers == 1 ? Cli::tr("1 writer") : Cli::tr("%1 writers").arg(plan.writers);
    if (plan.encoders > 0) text += Cli::tr(", %1 encoding").arg(plan.encoders);
    text += plan.fromCores ? Cli::tr(" (%1 of the cores)").arg(plan.jobs) : Cli::tr(" (--jobs)");
    // A single writer has no share to describe, so the span matters only from two writers up.
    if (plan.writers == 1) return text + Cli::tr(", in stamp order");
    switch (plan.span) {
        case SpanKind::Minute:
            return text + Cli::tr(", each writer taking whole minutes");
        case SpanKind::Hour:
            return text + Cli::tr(", each writer taking whole hours");
        case SpanKind::Day:
        case SpanKind::Run:
            // Both leave the switch for the "whole days" text below.
            break;
    }
    return text + Cli::tr(", each writer taking whole days");
}
