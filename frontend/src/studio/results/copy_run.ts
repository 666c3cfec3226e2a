import i18next from 'i18next';
import { isDesktopRuntime } from '../../shared/bridge/command_calls';
import { toUserMessage } from '../../shared/errors/user_message';
import { abortError, claimWorkspace, isAbortError, untilAborted } from '../workspace/run_guard';
import { generateCopywriting, parseCopyAnswer, streamCopywriting } from './copy_text';
import { blank, contentType, requestOutline, type ResultsView } from './results_state';

// The copywriting beside the media: one at a time; the editors keep what
// they hold until an answer replaces it.
export class CopyRun {
  private controller: AbortController | null = null;

  constructor(private readonly view: ResultsView) {}

  get busy(): boolean {
    return this.controller !== null;
  }

  async start() {
    const outline = requestOutline();
    if (!outline || this.view.disposed) return;
    const type = contentType();
    this.controller?.abort(abortError());
    const controller = new AbortController();
    this.controller = controller;
    const claim = claimWorkspace();
    this.view.update({ copyRunning: true, copyError: '', copyStopped: false });
    const current = () => this.controller === controller && claim.holds();
    const show = (text: string) => {
      if (!current()) return;
      const parts = parseCopyAnswer(text, type);
      const given = (part: string | undefined) => part !== undefined && !blank(part);
      this.view.update({
        ...(given(parts.title) && { title: parts.title }),
        ...(given(parts.content) && { content: parts.content }),
        ...(given(parts.description) && { description: parts.description }),
      });
    };
    const overrides = outline.model_overrides ?? {};
    try {
      try {
        show(await untilAborted(generateCopywriting(outline, overrides, controller.signal), controller.signal));
      } catch (error) {
        if (isAbortError(error) || !current() || (await isDesktopRuntime())) throw error;
        console.warn('Flowyard copywriting failed, falling back to web backend:', error);
        await streamCopywriting(outline, overrides, controller.signal, show);
      }
    } catch (error) {
      if (isAbortError(error) || !current()) return;
      console.error(error);
      // A failure is shown beside the editors, never written into them.
      this.view.update({ copyError: toUserMessage(error, i18next.t('copyFailed')) });
    } finally {
      if (this.controller === controller) {
        this.controller = null;
        this.view.update({ copyRunning: false });
      }
    }
  }

  // Ends the copy under way; its late answer is dropped.
  end() {
    this.controller?.abort(abortError());
    this.controller = null;
    this.view.update({ copyRunning: false });
  }

  // The user stopped it: it says so until it is written again.
  stop() {
    const running = this.busy;
    this.end();
    if (running) this.view.update({ copyStopped: true });
  }
}
