import i18next from 'i18next';
import { useState } from 'react';
import { toUserMessage } from '../../../shared/errors/user_message';
import { alertDialog } from '../../../shared/ui/dialogs';
import { runOutlineEdit, type EditTarget } from '../ai_edits';
import { useEditorTools } from './editor_tools';

const PLACEHOLDERS = {
  style: '告诉 AI 你想怎样调整整套图的风格，例如：更像真实商业海报、字体更醒目、色调更高级、内容页更克制...',
  page: '告诉 AI 你想怎样调整这一页，例如：标题更有冲击力、减少画面文字、换成写实照片、把重点改成价格对比...',
};

// The instruction box laid over an image post's style card or page card.
export function InlineEditOverlay({ target, onClose }: { target: EditTarget; onClose(): void }) {
  const tools = useEditorTools();
  const [instruction, setInstruction] = useState('');
  const [busy, setBusy] = useState(false);
  const submit = async () => {
    if (busy || instruction.trim() === '') return;
    setBusy(true);
    try {
      await runOutlineEdit(target, instruction, tools.images);
      onClose();
    } catch (error) {
      console.error(error);
      alertDialog(toUserMessage(error, i18next.t('aiModifyFailed')));
    } finally {
      setBusy(false);
    }
  };
  return (
    <div className="inline-edit" role="group" aria-label="AI 修改">
      <textarea
        autoFocus
        value={instruction}
        placeholder={target.type === 'image_style' ? PLACEHOLDERS.style : PLACEHOLDERS.page}
        onChange={(event) => setInstruction(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === 'Enter' && (event.metaKey || event.ctrlKey)) void submit();
        }}
      />
      <div className="inline-edit-buttons">
        <button type="button" disabled={busy} onClick={onClose}>
          取消
        </button>
        <button type="button" className="primary" disabled={busy || instruction.trim() === ''} onClick={() => void submit()}>
          {busy ? '修改中...' : '确定修改'}
        </button>
      </div>
    </div>
  );
}
