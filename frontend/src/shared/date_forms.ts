const FORMS = {
  time: { hour: '2-digit', minute: '2-digit' },
  day: { month: 'numeric', day: 'numeric' },
  dayAndTime: { month: '2-digit', day: '2-digit', hour: '2-digit', minute: '2-digit' },
} satisfies Record<string, Intl.DateTimeFormatOptions>;

export type DateForm = keyof typeof FORMS;

// A formatter is slow to make (a list of 60 rows took over 100 ms making
// one per row, as `toLocaleString` does on each call): one per form is kept.
const formatters = new Map<DateForm, Intl.DateTimeFormat>();

// The date in the form, in the web view's default locale.
export function formatDate(date: Date, form: DateForm): string {
  let formatter = formatters.get(form);
  if (!formatter) {
    formatter = new Intl.DateTimeFormat(undefined, FORMS[form]);
    formatters.set(form, formatter);
  }
  return formatter.format(date);
}
