// The page's script dialogs. The shell shows them as modal windows and the
// page stops while one is open, so whatever the page changed just before
// (a menu it closed) must have been painted first: a frame callback runs
// before the next paint, and a task queued from it runs after that paint.
export function afterNextPaint(): Promise<void> {
  return new Promise((resolve) => {
    requestAnimationFrame(() => setTimeout(resolve, 0));
  });
}

export function confirmDialog(text: string): boolean {
  return window.confirm(text);
}

export function promptDialog(text: string, defaultText: string): string | null {
  return window.prompt(text, defaultText);
}

export function alertDialog(text: string): void {
  window.alert(text);
}
