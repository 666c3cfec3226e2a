import { useWorkflowStore } from '../workspace/store';
import { claimWorkspace, type WorkspaceClaim } from '../workspace/run_guard';

export interface SlotTicket {
  readonly number: number;
  readonly signal: AbortSignal;
}

interface Running {
  number: number;
  controller: AbortController;
  claim: WorkspaceClaim;
}

const store = () => useWorkflowStore.getState();

// One poster request at a time. A request is current while the slot holds
// its number and the workspace still holds the creation it started in; the
// answer of any other request is dropped. While a request runs, the slot's
// cancel is the store's generation cancel, so the frame stops it before it
// switches creations; it is unregistered only while it is still the
// store's, so a newer generation's cancel is never lost.
export class RequestSlot {
  private counter = 0;
  private running: Running | null = null;
  private disposed = false;
  private readonly onBusy: (busy: boolean) => void;
  readonly cancel = () => {
    this.running?.controller.abort();
    this.running = null;
    this.counter += 1;
    this.unregister();
    this.onBusy(false);
  };

  constructor(onBusy: (busy: boolean) => void) {
    this.onBusy = onBusy;
  }

  // A new request; null while another one runs.
  begin(): SlotTicket | null {
    return this.running ? null : this.takeOver();
  }

  // A new request in place of the running one, which is aborted; null once
  // the screen is gone.
  takeOver(): SlotTicket | null {
    if (this.disposed) return null;
    this.running?.controller.abort();
    this.counter += 1;
    const controller = new AbortController();
    this.running = { number: this.counter, controller, claim: claimWorkspace() };
    store().addGenerationCancel(this.cancel);
    this.onBusy(true);
    return { number: this.counter, signal: controller.signal };
  }

  isCurrent(ticket: SlotTicket): boolean {
    return this.running?.number === ticket.number && this.running.claim.holds();
  }

  end(ticket: SlotTicket): void {
    if (this.running?.number !== ticket.number) return;
    this.running = null;
    this.unregister();
    this.onBusy(false);
  }

  // The screen is going away: a running request is stopped and its answer dropped.
  dispose(): void {
    this.disposed = true;
    if (this.running) this.cancel();
  }

  private unregister(): void {
    store().removeGenerationCancel(this.cancel);
  }
}
