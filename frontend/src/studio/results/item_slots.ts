// A fixed number of slots for item requests: a request waits until one is
// free, and gives it back when it ends.
export class ItemSlots {
  private used = 0;
  private readonly waiting: (() => void)[] = [];

  constructor(private readonly limit: number) {}

  // Resolves with the slot's release once one is free; rejects with the
  // signal's reason when it is aborted first.
  take(signal: AbortSignal): Promise<() => void> {
    return new Promise((resolve, reject) => {
      if (signal.aborted) return reject(signal.reason);
      const grant = () => {
        signal.removeEventListener('abort', cancel);
        this.used += 1;
        let released = false;
        resolve(() => {
          if (released) return;
          released = true;
          this.used -= 1;
          this.waiting.shift()?.();
        });
      };
      const cancel = () => {
        const position = this.waiting.indexOf(grant);
        if (position >= 0) this.waiting.splice(position, 1);
        reject(signal.reason);
      };
      if (this.used < this.limit) return grant();
      this.waiting.push(grant);
      signal.addEventListener('abort', cancel, { once: true });
    });
  }
}
